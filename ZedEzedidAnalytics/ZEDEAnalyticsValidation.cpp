#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDELogWithNameAndProperties.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"

namespace zedezedid {
namespace {

template <typename Kind>
std::shared_ptr<ZEDETypedProperty> copyOf(const ZEDETypedProperty& property) {
    const auto* typed = dynamic_cast<const Kind*>(&property);
    if (!typed) {
        return nullptr;
    }
    auto copy = std::make_shared<Kind>();
    copy->value = typed->value;
    return copy;
}

}  // namespace

bool ZEDEAnalytics::validateLog(ZEDELogWithNameAndProperties& log) const {
    const auto type = log.type.value_or("");
    const auto name = validateEventName(log.name, type);
    if (!name) {
        return false;
    }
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
    if (!name || name->empty()) {
        ZEDELogError(kLogTag, [&logType] { return logType + " name cannot be null or empty"; });
        return std::nullopt;
    }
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
    auto valid = std::make_shared<ZEDEEventProperties>();
    for (const auto& [key, property] : properties.properties()) {
        if (valid->count() >= kMaxTypedProperties) {
            ZEDELogWarning(kLogTag, [] {
                return "Typed properties cannot contain more than " + std::to_string(kMaxTypedProperties) +
                       " items. Skipping other properties.";
            });
            break;
        }
        if (auto copy = validateZedEzedidTypedProperty(*property)) {
            const auto name = *copy->name;
            valid->setTypedProperty(std::move(copy), name);
        }
    }
    return valid;
}

std::shared_ptr<ZEDETypedProperty> ZEDEAnalytics::validateZedEzedidTypedProperty(
    const ZEDETypedProperty& property) {
    std::shared_ptr<ZEDETypedProperty> copy;
    if (const auto* text = dynamic_cast<const ZEDEStringTypedProperty*>(&property)) {
        auto string = std::make_shared<ZEDEStringTypedProperty>();
        if (text->value) {
            string->value = validateZedEzedidStringTypedPropertyValue(*text->value);
        }
        copy = std::move(string);
    } else if (!(copy = copyOf<ZEDEBooleanTypedProperty>(property)) &&
               !(copy = copyOf<ZEDELongTypedProperty>(property)) &&
               !(copy = copyOf<ZEDEDoubleTypedProperty>(property)) &&
               !(copy = copyOf<ZEDEDateTimeTypedProperty>(property))) {
        return nullptr;
    }
    copy->name = validateZedEzedidPropertyName(property.name.value_or(""));
    return copy;
}

std::string ZEDEAnalytics::validateZedEzedidPropertyName(const std::string& name) {
    if (ZEDEUtf16Length(name) <= kMaxPropertyKeyLength) {
        return name;
    }
    ZEDELogWarning(kLogTag, [&name] {
        return "Typed property '" + name + "': key length cannot exceed " +
               std::to_string(kMaxPropertyKeyLength) + " characters. Property value will be truncated.";
    });
    return ZEDETruncateUtf16(name, kMaxPropertyKeyLength);
}

std::string ZEDEAnalytics::validateZedEzedidStringTypedPropertyValue(const std::string& value) {
    if (ZEDEUtf16Length(value) <= kMaxPropertyValueLength) {
        return value;
    }
    ZEDELogWarning(kLogTag, [] {
        return "Typed property value length cannot exceed " + std::to_string(kMaxPropertyValueLength) +
               " characters. Property value will be truncated.";
    });
    return ZEDETruncateUtf16(value, kMaxPropertyValueLength);
}

}  // namespace zedezedid
