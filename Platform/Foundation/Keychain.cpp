/*
 * Keeps one process-wide keychain behind a mutex. standard() builds it when none is set,
 * preferring the Secret Service and otherwise using the file keychain in the config directory.
 * setStandard swaps it, and null makes the next standard() choose again.
 */
#include "Platform/Foundation/Keychain.h"

#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/SecretServiceKeychain.h"

namespace platform {
namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<Keychain> keychain;
};

Shared& shared() {
    // Never deleted, so the mutex and keychain stay usable while statics are destroyed at exit.
    static auto* instance = new Shared;
    return *instance;
}

}  // namespace

std::shared_ptr<Keychain> Keychain::standard() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.keychain) {
        if (SecretServiceKeychain::isAvailable()) {
            s.keychain = std::make_shared<SecretServiceKeychain>();
        } else {
            s.keychain = std::make_shared<FileKeychain>(
                std::filesystem::path(FileManager::configDirectory()) / "Keychain.plist");
        }
    }
    // Callers hold their own reference, so a keychain replaced by setStandard lives on while any
    // of them still uses it.
    return s.keychain;
}

void Keychain::setStandard(std::shared_ptr<Keychain> keychain) {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    s.keychain = std::move(keychain);
}

}  // namespace platform
