/*
 * Wraps the platform keychain for string items named by key under a service, by default the app
 * identifier plus ".ZedEzedid"; the overloads without a service use that default. Store, read and
 * delete each log their outcome: verbose on success, and a warning on failure that carries a
 * status code mapped to the client's own constants.
 */
#include "ZedEzedid/Internals/Util/ZEDEKeychainUtil.h"

#include "Platform/Foundation/AppInfo.h"
#include "Platform/Foundation/Keychain.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {
namespace {

// Failure and Locked both map to kZEDEKeychainUnavailable; ItemNotFound keeps its own code, which
// the encrypter checks before it makes a new key.
std::int32_t statusCode(platform::KeychainStatus status) {
    switch (status) {
        case platform::KeychainStatus::Success:
            return kZEDEKeychainSuccess;
        case platform::KeychainStatus::DuplicateItem:
            return kZEDEKeychainDuplicateItem;
        case platform::KeychainStatus::ItemNotFound:
            return kZEDEKeychainItemNotFound;
        case platform::KeychainStatus::Failure:
        case platform::KeychainStatus::Locked:
            break;
    }
    return kZEDEKeychainUnavailable;
}

std::string itemText(const std::string& key, const std::string& service) {
    return "key='" + key + "', service='" + service + "'";
}

}  // namespace

std::string ZEDEKeychainUtil::defaultServiceName() {
    // Computed once on the first call and reused afterwards.
    static const std::string name = platform::AppInfo::identifier() + ".ZedEzedid";
    return name;
}

bool ZEDEKeychainUtil::storeString(const std::string& string, const std::string& key) {
    return storeString(string, key, defaultServiceName());
}

bool ZEDEKeychainUtil::storeString(const std::string& string, const std::string& key,
                                   const std::string& service) {
    const auto keychain = platform::Keychain::standard();
    auto status = keychain->add(service, key, string);
    // add does not overwrite, so an existing item is removed and the add tried again; the result
    // is that of the second add.
    if (status == platform::KeychainStatus::DuplicateItem) {
        keychain->remove(service, key);
        status = keychain->add(service, key, string);
    }
    if (status == platform::KeychainStatus::Success) {
        ZEDELogVerbose(kZEDELogTag,
                       [&] { return "Stored a string with " + itemText(key, service) + " to keychain."; });
        return true;
    }
    ZEDELogWarning(kZEDELogTag, [&] {
        return "Failed to store item with " + itemText(key, service) + " to keychain. OS Status code " +
               std::to_string(statusCode(status));
    });
    return false;
}

std::optional<std::string> ZEDEKeychainUtil::stringForKey(const std::string& key, std::int32_t* code) {
    return stringForKey(key, defaultServiceName(), code);
}

std::optional<std::string> ZEDEKeychainUtil::stringForKey(const std::string& key, const std::string& service,
                                                          std::int32_t* code) {
    std::string value;
    const auto status = platform::Keychain::standard()->copy(service, key, value);
    // The status is reported even on failure, so a caller can tell a missing item from one that
    // could not be read.
    if (code) {
        *code = statusCode(status);
    }
    if (status == platform::KeychainStatus::Success) {
        ZEDELogVerbose(kZEDELogTag, [&] {
            return "Retrieved a string with " + itemText(key, service) + " from keychain.";
        });
        return value;
    }
    ZEDELogWarning(kZEDELogTag, [&] {
        return "Failed to retrieve item with " + itemText(key, service) + " from keychain. OS Status code " +
               std::to_string(statusCode(status));
    });
    return std::nullopt;
}

std::optional<std::string> ZEDEKeychainUtil::deleteStringForKey(const std::string& key) {
    return deleteStringForKey(key, defaultServiceName());
}

std::optional<std::string> ZEDEKeychainUtil::deleteStringForKey(const std::string& key,
                                                                const std::string& service) {
    // The current value is read first so it can be returned; an absent or unreadable item returns
    // nothing and no removal is attempted.
    auto current = stringForKey(key, service, nullptr);
    if (!current) {
        return std::nullopt;
    }
    const auto status = platform::Keychain::standard()->remove(service, key);
    if (status == platform::KeychainStatus::Success) {
        ZEDELogVerbose(kZEDELogTag,
                       [&] { return "Deleted a string with " + itemText(key, service) + " from keychain."; });
        return current;
    }
    ZEDELogWarning(kZEDELogTag, [&] {
        return "Failed to delete item with " + itemText(key, service) + " from keychain. OS Status code " +
               std::to_string(statusCode(status));
    });
    // A failed removal returns nothing, even though the value was read.
    return std::nullopt;
}

bool ZEDEKeychainUtil::clear() {
    // Removes every item of the default service only; items stored under other services stay.
    return platform::Keychain::standard()->removeAll(defaultServiceName()) ==
           platform::KeychainStatus::Success;
}

}  // namespace zedezedid
