#include "Application/AI/ParleyKey.h"

#include <QUrl>

#include "Application/Commands/Settings.h"
#include "Parley/Parley.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/Paths.h"

namespace scrivloom {
namespace {

const std::string& keychainService() {
    return platform::FileManager::applicationIdentifier();
}

// The keychain item is named after the setting that held the key before it,
// so a key moved there by an earlier version is found again.
const std::string& keychainAccount() {
    static const std::string account = settings::parleyKey().key();
    return account;
}

// Replaces the stored key: the keychain only adds new items.
bool storeKey(const std::string& key) {
    const auto keychain = platform::Keychain::standard();
    const auto removed = keychain->remove(keychainService(), keychainAccount());
    if (removed != platform::KeychainStatus::Success && removed != platform::KeychainStatus::ItemNotFound) {
        return false;
    }
    return keychain->add(keychainService(), keychainAccount(), key) == platform::KeychainStatus::Success;
}

// Moves a key kept in the settings into the keychain; the setting goes only
// once the keychain holds the key, so a failure never loses it.
void migrateKeyFromSettings() {
    const StringSetting setting = settings::parleyKey();
    const auto stored = setting.get();
    if (!stored || !setting.object()) {
        return;
    }
    if (storeKey(*stored)) {
        setting.remove();
    }
}

}  // namespace

platform::KeychainStatus readParleyKey(std::string& key) {
    migrateKeyFromSettings();
    return platform::Keychain::standard()->copy(keychainService(), keychainAccount(), key);
}

bool setParleyKey(const std::string& key) {
    if (key.empty()) {
        return platform::Keychain::standard()->remove(keychainService(), keychainAccount()) !=
               platform::KeychainStatus::Failure;
    }
    return storeKey(key);
}

std::string parleyHost() {
    const auto host = settings::parleyHost().get();
    return host && !host->empty() ? *host : parley::Parley::kDefaultHost;
}

std::string parleyRequestHost() {
    const std::string host = parleyHost();
    if (host.find("://") == std::string::npos) {
        return host;
    }
    const QUrl url(QString::fromStdString(host), QUrl::StrictMode);
    const QString path = url.path();
    const bool apiRoot = path.isEmpty() || path == QStringLiteral("/") || path == QStringLiteral("/v1") ||
                         path == QStringLiteral("/v1/");
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() || !apiRoot) {
        return host;
    }
    // The authority keeps an IPv6 address in its brackets and spells a
    // non-ASCII name the way a host name may be sent.
    return url.authority(QUrl::FullyEncoded).toStdString();
}

}  // namespace scrivloom
