/*
 * Sends every settings read and write to the platform's standard settings, with the key prefixed
 * by kPrefix, and runs one-time key migrations. migrateKeys reads old keys straight from the
 * standard settings because they are unprefixed. It moves them through swapKeys to new keys used
 * as given, then sets a prefixed flag so the table does not run again for that service.
 */
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"

#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {
namespace {

constexpr const char kPrefix[] = "ZSZedEzedid";

platform::UserDefaults& standard() {
    return platform::UserDefaults::standard();
}

std::string migrationFlagKey(const std::string& service) {
    return "310" + service + "UserDefaultsMigratedKey";
}

}  // namespace

ZEDEZedEzedidUserDefaults& ZEDEZedEzedidUserDefaults::shared() {
    // Created on first use. It holds no fields, so every call works on the live standard settings.
    static ZEDEZedEzedidUserDefaults instance;
    return instance;
}

void ZEDEZedEzedidUserDefaults::resetSharedInstance() {}

std::string ZEDEZedEzedidUserDefaults::getZedEzedidKeyFrom(const std::string& key) {
    // Plain concatenation with no separator: the key "Foo" becomes "ZSZedEzedidFoo".
    return kPrefix + key;
}

std::optional<platform::PlistValue> ZEDEZedEzedidUserDefaults::objectForKey(const std::string& key) const {
    return standard().objectForKey(getZedEzedidKeyFrom(key));
}

std::optional<bool> ZEDEZedEzedidUserDefaults::boolForKey(const std::string& key) const {
    const auto stored = objectForKey(key);
    // A stored value that is not a boolean, such as the number 1, gives nullopt and is not
    // converted.
    if (stored && stored->is<bool>()) {
        return *stored->get<bool>();
    }
    return std::nullopt;
}

void ZEDEZedEzedidUserDefaults::setObject(const platform::PlistValue& value, const std::string& key) {
    standard().setValue(value, getZedEzedidKeyFrom(key));
}

void ZEDEZedEzedidUserDefaults::removeObjectForKey(const std::string& key) {
    standard().removeObject(getZedEzedidKeyFrom(key));
}

void ZEDEZedEzedidUserDefaults::migrateKeys(const ZEDEUserDefaultsMigrationTable& keys,
                                            const std::string& service) {
    if (objectForKey(migrationFlagKey(service))) {
        return;
    }
    ZEDELogVerbose(kZEDELogTag, [] { return std::string("Migrating the old NSDefaults keys to new ones."); });
    for (const auto& [newKey, oldKey] : keys) {
        if (const auto* single = std::get_if<std::string>(&oldKey)) {
            swapKeys(*single, newKey, standard().objectForKey(*single));
            continue;
        }
        const auto& prefix = std::get<ZEDEUserDefaultsPrefixKey>(oldKey).keyPrefix;
        // Each prefix entry scans the whole settings dictionary. For example, prefix "old" with
        // new key "new" moves "oldA" to "newA".
        for (const auto& [key, value] : standard().dictionaryRepresentation()) {
            if (key.starts_with(prefix)) {
                swapKeys(key, newKey + key.substr(prefix.size()), value);
            }
        }
    }
    // Written only after every entry has run, so a migration cut off midway runs again. Keys
    // already moved are then missing and are skipped.
    setObject(true, migrationFlagKey(service));
}

void ZEDEZedEzedidUserDefaults::swapKeys(const std::string& oldKey, const std::string& newKey,
                                         const std::optional<platform::PlistValue>& value) {
    if (!value || value->isNothing()) {
        return;
    }
    standard().setValue(*value, newKey);
    standard().removeObject(oldKey);
    ZEDELogVerbose(kZEDELogTag, [&] { return "Migrating key " + oldKey + " -> " + newKey; });
}

}  // namespace zedezedid
