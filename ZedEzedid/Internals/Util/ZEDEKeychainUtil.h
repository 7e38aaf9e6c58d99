#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zedezedid {

// Keychain statuses as the client reports them.
inline constexpr std::int32_t kZEDEKeychainSuccess = 0;
inline constexpr std::int32_t kZEDEKeychainDuplicateItem = -25299;
inline constexpr std::int32_t kZEDEKeychainItemNotFound = -25300;
// The keychain could not be reached, read or written.
inline constexpr std::int32_t kZEDEKeychainUnavailable = -25291;

// One UTF-8 string per key in the platform keychain, under one service
// ("org.scrivloom.Scrivloom.ZedEzedid" unless given). Failures are logged as
// warnings and answered as false or nothing. Any thread.
class ZEDEKeychainUtil {
public:
    static std::string defaultServiceName();

    // Stores `string`, replacing an earlier value of the key.
    static bool storeString(const std::string& string, const std::string& key);
    static bool storeString(const std::string& string, const std::string& key, const std::string& service);
    // The stored string, or nothing; `statusCode` (when given) gets the status.
    static std::optional<std::string> stringForKey(const std::string& key,
                                                   std::int32_t* statusCode = nullptr);
    static std::optional<std::string> stringForKey(const std::string& key, const std::string& service,
                                                   std::int32_t* statusCode);
    // Removes the key and answers the string it held, or nothing.
    static std::optional<std::string> deleteStringForKey(const std::string& key);
    static std::optional<std::string> deleteStringForKey(const std::string& key, const std::string& service);
    // Removes every item of the default service.
    static bool clear();
};

}  // namespace zedezedid
