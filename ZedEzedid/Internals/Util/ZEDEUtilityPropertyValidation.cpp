/*
 * Filters a property tree into a string dictionary. Only string values are kept, at most 20
 * entries, and keys and values longer than 125 units as measured by ZEDEUtf16Length are cut to
 * that length. Each warning is prefixed with the type and log name. Null or non-object input
 * yields an empty dictionary.
 */
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

constexpr std::size_t kMaxProperties = 20;
constexpr std::size_t kMaxLength = 125;

}  // namespace

ZEDEStringDictionary ZEDEUtility::validateProperties(const std::optional<ZEDEPropertyTree>& properties,
                                                     const std::string& logName, const std::string& type) {
    ZEDEStringDictionary valid;
    if (!properties || !properties->is_object()) {
        return valid;
    }
    const std::string prefix = type + " '" + logName + "' : ";
    for (const auto& [rawKey, rawValue] : properties->items()) {
        // The cap counts kept entries, not entries seen. Skipped non-strings do not count toward
        // it.
        if (valid.size() >= kMaxProperties) {
            ZEDELogWarning(kZEDELogTag, [&] {
                return prefix + "properties cannot contain more than " + std::to_string(kMaxProperties) +
                       " items. Skipping other properties.";
            });
            break;
        }
        // Non-string values are dropped without a warning.
        if (!rawValue.is_string()) {
            continue;
        }
        if (rawKey.empty()) {
            ZEDELogWarning(kZEDELogTag, [&] {
                return prefix + "a property key cannot be null or empty. Property will be skipped.";
            });
            continue;
        }
        std::string key = rawKey;
        if (ZEDEUtf16Length(key) > kMaxLength) {
            ZEDELogWarning(kZEDELogTag, [&] {
                return prefix + "property " + key + " : property key length cannot be longer than " +
                       std::to_string(kMaxLength) + " characters. Property key will be truncated.";
            });
            key = ZEDETruncateUtf16(key, kMaxLength);
        }
        std::string value = rawValue.get<std::string>();
        if (ZEDEUtf16Length(value) > kMaxLength) {
            ZEDELogWarning(kZEDELogTag, [&] {
                return prefix + "property '" + key + "' : property value cannot be longer than " +
                       std::to_string(kMaxLength) + " characters. Property value will be truncated.";
            });
            value = ZEDETruncateUtf16(value, kMaxLength);
        }
        // If two keys become equal after truncation, the later one overwrites the earlier, leaving
        // fewer entries.
        valid[key] = std::move(value);
    }
    return valid;
}

}  // namespace zedezedid
