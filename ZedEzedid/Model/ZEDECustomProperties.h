#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// Marks a custom property that is to be cleared.
struct ZEDECustomPropertyClear {
    bool operator==(const ZEDECustomPropertyClear&) const = default;
};
// One custom property value. A boolean stays a boolean and an integer a
// number: the type decides the kind sent.
using ZEDECustomPropertyValue =
    std::variant<ZEDECustomPropertyClear, bool, std::int64_t, double, Date, std::string>;
using ZEDECustomPropertyMap = std::map<std::string, ZEDECustomPropertyValue>;

// Named values the application attaches to its installation (at most 60).
// A key is 1 to 128 characters matching "^[a-zA-Z][a-zA-Z0-9]*$"; a text
// value is at most 128 characters (UTF-16 units); numbers must be finite.
// Every setter checks the key, then the value, logs why it refuses, and
// answers the object so calls can be chained. Any thread.
class ZEDECustomProperties {
public:
    ZEDECustomProperties& setString(const std::optional<std::string>& value, const std::string& key);
    template <typename Number>
    requires(std::is_arithmetic_v<Number> &&
             !std::is_same_v<Number, bool>) ZEDECustomProperties& setNumber(Number value,
                                                                            const std::string& key) {
        if constexpr (std::is_integral_v<Number>) {
            return set(ZEDECustomPropertyValue(static_cast<std::int64_t>(value)), key);
        } else {
            return set(ZEDECustomPropertyValue(static_cast<double>(value)), key);
        }
    }
    // An absent number: refused with the message that suggests clearing.
    ZEDECustomProperties& setNumber(std::nullopt_t, const std::string& key);
    ZEDECustomProperties& setBool(bool value, const std::string& key);
    ZEDECustomProperties& setDate(const std::optional<Date>& value, const std::string& key);
    ZEDECustomProperties& clearPropertyForKey(const std::string& key);

    // Logs the reason when the key cannot be used; a key already set (or
    // cleared) is accepted with a warning that it will be overridden.
    bool isValidKey(const std::optional<std::string>& key) const;
    bool isValidValue(const std::optional<ZEDECustomPropertyValue>& value) const;

    // A copy of the values set so far, taken under the lock.
    ZEDECustomPropertyMap propertiesImmutableCopy() const;

private:
    ZEDECustomProperties& set(const std::optional<ZEDECustomPropertyValue>& value, const std::string& key);
    bool isValidKeyLocked(const std::optional<std::string>& key) const;

    mutable std::mutex mutex_;
    ZEDECustomPropertyMap properties_;
};

}  // namespace zedezedid
