/*
 * Holds typed custom properties under validated keys, guarded by one mutex. Each typed setter
 * funnels into set(), which checks the key and then the value under the lock before storing.
 * clearPropertyForKey stores a clear marker instead of a value. Keys must be ASCII alphanumeric,
 * start with a letter, and be at most 128 long. At most 60 keys are held, though an existing key
 * may always be overwritten. propertiesImmutableCopy returns a snapshot of the map.
 */
#include "ZedEzedid/Model/ZEDECustomProperties.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {
namespace {

// A letter followed only by ASCII letters or digits.
constexpr const char kKeyPattern[] = "^[a-zA-Z][a-zA-Z0-9]*$";
constexpr int kMaxKeyLength = 128;
constexpr int kMaxStringValueLength = 128;
constexpr std::size_t kMaxPropertiesCount = 60;

// Compiled once per process; null when it does not compile.
const icu::RegexPattern* keyPattern() {
    // Compiled once. If compiling fails, the result is null and every key is rejected from then
    // on.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kKeyPattern), 0, parseError, status));
        if (U_FAILURE(status)) {
            ZEDELogError(kZEDELogTag, [status] {
                return std::string("Couldn't create regular expression with pattern\"") + kKeyPattern +
                       "\": " + u_errorName(status);
            });
            return std::unique_ptr<icu::RegexPattern>();
        }
        return compiled;
    }();
    return pattern.get();
}

bool matchesWhole(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    // Status is checked after creating the matcher and again after matching. matches() requires
    // the whole text to match.
    return U_SUCCESS(status) && matcher->matches(status) && U_SUCCESS(status);
}

}  // namespace

ZEDECustomProperties& ZEDECustomProperties::setString(const std::optional<std::string>& value,
                                                      const std::string& key) {
    // A missing value becomes nullopt, which isValidValue rejects with a log, leaving any existing
    // entry unchanged.
    return set(value ? std::optional<ZEDECustomPropertyValue>(*value) : std::nullopt, key);
}

// Always rejected by isValidValue, so no entry changes.
ZEDECustomProperties& ZEDECustomProperties::setNumber(std::nullopt_t, const std::string& key) {
    return set(std::nullopt, key);
}

ZEDECustomProperties& ZEDECustomProperties::setBool(bool value, const std::string& key) {
    return set(ZEDECustomPropertyValue(value), key);
}

ZEDECustomProperties& ZEDECustomProperties::setDate(const std::optional<Date>& value,
                                                    const std::string& key) {
    return set(value ? std::optional<ZEDECustomPropertyValue>(*value) : std::nullopt, key);
}

ZEDECustomProperties& ZEDECustomProperties::clearPropertyForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (isValidKeyLocked(key)) {
        // The clear marker is a real entry: it counts toward the 60 keys and can later be
        // overwritten.
        properties_[key] = ZEDECustomPropertyClear{};
    }
    return *this;
}

ZEDECustomProperties& ZEDECustomProperties::set(const std::optional<ZEDECustomPropertyValue>& value,
                                                const std::string& key) {
    std::lock_guard lock(mutex_);
    // The value is checked only after the key passes, so a bad key logs only the key error.
    if (isValidKeyLocked(key) && isValidValue(value)) {
        properties_[key] = *value;
    }
    return *this;
}

bool ZEDECustomProperties::isValidKey(const std::optional<std::string>& key) const {
    std::lock_guard lock(mutex_);
    return isValidKeyLocked(key);
}

bool ZEDECustomProperties::isValidKeyLocked(const std::optional<std::string>& key) const {
    const auto* pattern = keyPattern();
    if (!pattern) {
        return false;
    }
    // A missing key is converted as empty text, and its length is counted in UTF-16 units.
    const auto text = icu::UnicodeString::fromUTF8(key.value_or(""));
    if (!key || !matchesWhole(*pattern, text)) {
        ZEDELogError(kZEDELogTag, [&key] {
            return "Custom property \"" + key.value_or("(null)") + "\" must match \"" + kKeyPattern + "\"";
        });
        return false;
    }
    if (text.length() > kMaxKeyLength) {
        ZEDELogError(kZEDELogTag, [&key] {
            return "Custom property \"" + *key + "\" length cannot be longer than \"" +
                   std::to_string(kMaxKeyLength) + "\" characters.";
        });
        return false;
    }
    // An existing key passes before the count check, so a full map can still update it.
    if (properties_.contains(*key)) {
        ZEDELogWarning(kZEDELogTag, [&key] {
            return "Custom property \"" + *key + "\" is already set or cleared and will be overridden.";
        });
        return true;
    }
    if (properties_.size() >= kMaxPropertiesCount) {
        ZEDELogError(kZEDELogTag, [] {
            return "Custom properties cannot contain more than \"" + std::to_string(kMaxPropertiesCount) +
                   "\" items.";
        });
        return false;
    }
    return true;
}

bool ZEDECustomProperties::isValidValue(const std::optional<ZEDECustomPropertyValue>& value) const {
    // A clear marker is refused as a value; only clearPropertyForKey stores one.
    if (!value || std::holds_alternative<ZEDECustomPropertyClear>(*value)) {
        ZEDELogError(kZEDELogTag, [] {
            return std::string("Custom property value cannot be null, did you mean to call clear?");
        });
        return false;
    }
    if (const auto* text = std::get_if<std::string>(&*value)) {
        // Length is counted in UTF-16 units, so 128 emoji of two units each would fail.
        if (icu::UnicodeString::fromUTF8(*text).length() > kMaxStringValueLength) {
            ZEDELogError(kZEDELogTag, [] {
                return "Custom property value length cannot be longer than \"" +
                       std::to_string(kMaxStringValueLength) + "\" characters.";
            });
            return false;
        }
        return true;
    }
    // Only NaN and infinities are refused. Booleans, dates and finite numbers pass.
    if (const auto* number = std::get_if<double>(&*value); number && !std::isfinite(*number)) {
        ZEDELogError(kZEDELogTag,
                     [] { return std::string("Custom property value cannot be NaN or infinite."); });
        return false;
    }
    return true;
}

ZEDECustomPropertyMap ZEDECustomProperties::propertiesImmutableCopy() const {
    std::lock_guard lock(mutex_);
    // The copy is taken under the lock, so callers iterate it without holding the mutex.
    return properties_;
}

}  // namespace zedezedid
