#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEUserDefaultsPrefixKey.h"

namespace zedezedid {

// One entry of a key migration table: the new stored key (already prefixed)
// and the old key, one key or a family of keys sharing a prefix.
using ZEDEUserDefaultsOldKey = std::variant<std::string, ZEDEUserDefaultsPrefixKey>;
using ZEDEUserDefaultsMigrationTable = std::vector<std::pair<std::string, ZEDEUserDefaultsOldKey>>;

// The telemetry client's settings: the application's standard settings with
// every key behind the prefix "ZSZedEzedid", so they cannot collide with the
// application's own keys. Holds no state; every call goes to
// platform::UserDefaults::standard() as it is at that moment. Any thread.
class ZEDEZedEzedidUserDefaults {
public:
    static ZEDEZedEzedidUserDefaults& shared();
    // Nothing is cached here, so this only exists for symmetry with the other
    // shared objects that tests reset between simulated launches.
    static void resetSharedInstance();

    // "ZSZedEzedid" followed directly by `key`.
    static std::string getZedEzedidKeyFrom(const std::string& key);

    std::optional<platform::PlistValue> objectForKey(const std::string& key) const;
    // The stored value when it is a boolean; nothing otherwise.
    std::optional<bool> boolForKey(const std::string& key) const;
    void setObject(const platform::PlistValue& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Moves values stored under old, unprefixed keys to their new keys, once per
    // `service`: the first run stores YES under "310<service>UserDefaultsMigratedKey"
    // (prefixed), even when nothing was found, and later runs do nothing.
    void migrateKeys(const ZEDEUserDefaultsMigrationTable& keys, const std::string& service);
    // Writes `value` under `newKey` (used as given) and removes `oldKey`; a
    // missing value changes nothing.
    void swapKeys(const std::string& oldKey, const std::string& newKey,
                  const std::optional<platform::PlistValue>& value);
};

}  // namespace zedezedid
