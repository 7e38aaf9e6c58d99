/*
 * Checks event and page data against the endpoint's limits and repairs text that is not
 * well-formed UTF-8. Event names are cut to 256 UTF-16 units. Typed properties take one of two
 * routes. When every entry already fits, the entries are shared into a new container. Otherwise
 * validCopyOfZedEzedidEventProperties rebuilds the container from checked copies, each made by
 * sameKind. UTF-8 repair runs separately on keys and string values. In the typed container, only
 * the entries that change are replaced.
 */
#include <algorithm>
#include <typeinfo>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDELogWithNameAndProperties.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"

namespace zedezedid {
namespace {

template <typename Kind>
std::shared_ptr<ZEDETypedProperty> copyOf(const ZEDETypedProperty& property) {
    // The dynamic_cast also accepts subclasses. The copy is always exactly Kind, so a subclass's
    // extra state and the original name are not carried over.
    const auto* typed = dynamic_cast<const Kind*>(&property);
    if (!typed) {
        return nullptr;
    }
    auto copy = std::make_shared<Kind>();
    copy->value = typed->value;
    return copy;
}

// A new property of the same kind and value, unnamed; nothing for a kind
// events do not carry.
std::shared_ptr<ZEDETypedProperty> sameKind(const ZEDETypedProperty& property) {
    std::shared_ptr<ZEDETypedProperty> copy;
    // The first of the five kinds whose cast succeeds decides. A property of any other kind gives
    // nullptr, which drops it from checked copies.
    if ((copy = copyOf<ZEDEStringTypedProperty>(property)) ||
        (copy = copyOf<ZEDEBooleanTypedProperty>(property)) ||
        (copy = copyOf<ZEDELongTypedProperty>(property)) ||
        (copy = copyOf<ZEDEDoubleTypedProperty>(property)) ||
        (copy = copyOf<ZEDEDateTimeTypedProperty>(property))) {
        return copy;
    }
    return nullptr;
}

// Whether `text` is at most `limit` UTF-16 units long. A byte never makes
// more than one unit, so short texts need no count.
bool fitsUtf16(const std::string& text, std::size_t limit) {
    // Each byte makes at most one unit. A 100-byte text under the 125 limit passes without
    // counting. A 200-byte text made of two-byte characters is 100 units, so it passes after
    // counting.
    return text.size() <= limit || ZEDEUtf16Length(text) <= limit;
}

template <typename Kind>
bool isExactly(const ZEDETypedProperty& property) {
    // Comparing typeid rejects subclasses, which copyOf would flatten, so such entries go through
    // the copying path. The type field must also match the kind's constant.
    return typeid(property) == typeid(Kind) && property.type == Kind::kType;
}

// Whether the checked copy of the entry would be equal to it and stored
// under the same key: exactly one of the kinds events carry, with that
// kind's type, named after its key, and key and text within their limits.
bool staysAsItIs(const std::string& key, const ZEDETypedProperty& property) {
    // Checked copies are stored under their own name, not the map key. An entry whose name differs
    // from its key would therefore move, so it cannot be kept as it is.
    if (property.name != key || !fitsUtf16(key, ZEDEAnalytics::kMaxPropertyKeyLength)) {
        return false;
    }
    if (isExactly<ZEDEStringTypedProperty>(property)) {
        const auto& value = static_cast<const ZEDEStringTypedProperty&>(property).value;
        // A string property with no value needs no length check and stays.
        return !value || fitsUtf16(*value, ZEDEAnalytics::kMaxPropertyValueLength);
    }
    return isExactly<ZEDEBooleanTypedProperty>(property) || isExactly<ZEDELongTypedProperty>(property) ||
           isExactly<ZEDEDoubleTypedProperty>(property) || isExactly<ZEDEDateTimeTypedProperty>(property);
}

}  // namespace

bool ZEDEAnalytics::validateLog(ZEDELogWithNameAndProperties& log) const {
    // A log with no type uses an empty type in its messages.
    const auto type = log.type.value_or("");
    const auto name = validateEventName(log.name, type);
    if (!name) {
        return false;
    }
    // The possibly truncated name is written back into the log before the properties are checked
    // against it.
    log.name = name;
    std::optional<ZEDEPropertyTree> properties;
    if (log.properties) {
        properties = ZEDEPropertyTree(*log.properties);
    }
    log.properties = ZEDEUtility::validateProperties(properties, *name, type);
    return true;
}

std::optional<std::string> ZEDEAnalytics::validateEventName(const std::optional<std::string>& name,
                                                            const std::string& logType) {
    // A missing or empty name rejects the whole log, and validateLog then returns false.
    if (!name || name->empty()) {
        ZEDELogError(kLogTag, [&logType] { return logType + " name cannot be null or empty"; });
        return std::nullopt;
    }
    // The length is counted in UTF-16 units. A 300-unit name is cut to 256 with one warning; a
    // name of 256 units or fewer is returned unchanged.
    if (ZEDEUtf16Length(*name) > kMaxEventNameLength) {
        ZEDELogWarning(kLogTag, [&] {
            return logType + " '" + *name + "' : name length cannot be longer than " +
                   std::to_string(kMaxEventNameLength) + " characters. Name will be truncated.";
        });
        return ZEDETruncateUtf16(*name, kMaxEventNameLength);
    }
    return name;
}

std::shared_ptr<ZEDEEventProperties> ZEDEAnalytics::validateZedEzedidEventProperties(
    const ZEDEEventProperties& properties) {
    // One snapshot feeds both the check and the result, so the shared entries are exactly those
    // that were checked.
    auto entries = properties.snapshot();
    // Most events are within the limits: they keep their entries, shared.
    if (entries->size() <= kMaxTypedProperties &&
        std::all_of(entries->begin(), entries->end(),
                    [](const auto& entry) { return staysAsItIs(entry.first, *entry.second); })) {
        return std::make_shared<ZEDEEventProperties>(std::move(entries));
    }
    return validCopyOfZedEzedidEventProperties(*entries);
}

std::shared_ptr<ZEDEEventProperties> ZEDEAnalytics::validCopyOfZedEzedidEventProperties(
    const ZEDEEventProperties::Dictionary& entries) {
    auto valid = std::make_shared<ZEDEEventProperties>();
    for (const auto& [key, property] : entries) {
        // The limit is tested before each insert. Once 20 copies are stored, the next entry logs
        // one warning and ends the loop.
        if (valid->count() >= kMaxTypedProperties) {
            ZEDELogWarning(kLogTag, [] {
                return "Typed properties cannot contain more than " + std::to_string(kMaxTypedProperties) +
                       " items. Skipping other properties.";
            });
            break;
        }
        if (auto copy = validateZedEzedidTypedProperty(*property)) {
            // The name is read before the copy is moved into the container.
            const auto name = *copy->name;
            valid->setTypedProperty(std::move(copy), name);
        }
    }
    return valid;
}

std::shared_ptr<ZEDETypedProperty> ZEDEAnalytics::validateZedEzedidTypedProperty(
    const ZEDETypedProperty& property) {
    auto copy = sameKind(property);
    if (!copy) {
        return nullptr;
    }
    // Only string values have a length limit; a string property without a value keeps no value.
    if (auto* text = dynamic_cast<ZEDEStringTypedProperty*>(copy.get()); text && text->value) {
        text->value = validateZedEzedidStringTypedPropertyValue(*text->value);
    }
    // The copy is named from the property's own name, not its key, and a missing name becomes an
    // empty key.
    copy->name = validateZedEzedidPropertyName(property.name.value_or(""));
    return copy;
}

std::string ZEDEAnalytics::validateZedEzedidPropertyName(const std::string& name) {
    if (fitsUtf16(name, kMaxPropertyKeyLength)) {
        return name;
    }
    ZEDELogWarning(kLogTag, [&name] {
        return "Typed property '" + name + "': key length cannot exceed " +
               std::to_string(kMaxPropertyKeyLength) + " characters. Property value will be truncated.";
    });
    return ZEDETruncateUtf16(name, kMaxPropertyKeyLength);
}

std::string ZEDEAnalytics::validateZedEzedidStringTypedPropertyValue(const std::string& value) {
    if (fitsUtf16(value, kMaxPropertyValueLength)) {
        return value;
    }
    ZEDELogWarning(kLogTag, [] {
        return "Typed property value length cannot exceed " + std::to_string(kMaxPropertyValueLength) +
               " characters. Property value will be truncated.";
    });
    return ZEDETruncateUtf16(value, kMaxPropertyValueLength);
}

std::string ZEDEAnalytics::validateUtf8(const std::string& text,
                                        const std::function<std::string(const std::string&)>& subject) {
    if (ZEDEIsValidUtf8(text)) {
        return text;
    }
    auto repaired = ZEDEReplaceInvalidUtf8(text);
    // The subject is built from the repaired text, so the warning does not carry the invalid
    // bytes.
    ZEDELogWarning(kLogTag, [&] {
        return subject(repaired) + " is not valid UTF-8. Invalid characters will be replaced.";
    });
    return repaired;
}

void ZEDEAnalytics::validateUtf8Properties(ZEDEEventProperties& properties) {
    // Held here: repairs below change the container, which lets go of its
    // entries.
    const auto entries = properties.snapshot();
    // Entries whose key and string value, if any, are already well-formed are left untouched.
    for (const auto& [key, property] : *entries) {
        const auto* text = dynamic_cast<const ZEDEStringTypedProperty*>(property.get());
        if (ZEDEIsValidUtf8(key) && (!text || !text->value || ZEDEIsValidUtf8(*text->value))) {
            continue;
        }
        const auto validKey =
            validateUtf8(key, [](const std::string& valid) { return "Typed property '" + valid + "': key"; });
        const auto value = text ? text->value : std::nullopt;
        const auto validValue =
            value
                ? std::optional<std::string>(validateUtf8(
                      *value, [&](const std::string&) { return "Typed property '" + validKey + "': value"; }))
                : std::nullopt;
        // A copy is made only when the key or value changed. If sameKind gives nothing, the entry
        // stays as it was.
        auto copy = validKey != key || validValue != value ? sameKind(*property) : nullptr;
        if (!copy) {
            continue;
        }
        copy->name = validKey;
        if (auto* string = dynamic_cast<ZEDEStringTypedProperty*>(copy.get())) {
            string->value = validValue;
        }
        // The old key is removed first because the repaired key may differ. Otherwise the entry
        // would remain under its bad key beside the new one.
        properties.removePropertyForKey(key);
        properties.setTypedProperty(std::move(copy), validKey);
    }
}

ZEDEStringDictionary ZEDEAnalytics::validateUtf8Properties(const ZEDEStringDictionary& properties) {
    ZEDEStringDictionary valid;
    // Every pair is copied, repaired or not. If two bad keys repair to the same text, one pair
    // overwrites the other.
    for (const auto& [key, value] : properties) {
        auto validKey =
            validateUtf8(key, [](const std::string& repaired) { return "Property '" + repaired + "': key"; });
        auto validValue = validateUtf8(
            value, [&validKey](const std::string&) { return "Property '" + validKey + "': value"; });
        valid[std::move(validKey)] = std::move(validValue);
    }
    return valid;
}

}  // namespace zedezedid
