#include <string_view>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "ZedEzedidAnalytics/Internals/Util/ZEDEAnalyticsLogTag.h"

namespace zedezedid {
namespace {

constexpr std::string_view kBaseType = "baseType";
constexpr std::string_view kBaseData = "baseData";
constexpr const char kMetadataKey[] = "f";

bool hasPrefixObject(const std::string& name, std::string_view prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name[prefix.size()] == '.';
}

void warn(const char* message) {
    ZEDELogWarning(kZEDEAnalyticsLogTag, [message] { return std::string(message); });
}

std::vector<std::string> splitKeys(const std::string& name) {
    std::vector<std::string> keys;
    std::string::size_type start = 0;
    for (auto dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
        keys.push_back(name.substr(start, dot - start));
        start = dot + 1;
    }
    keys.push_back(name.substr(start));
    return keys;
}

// "baseType" names the shape of "baseData"; one without the other is dropped.
void applyBaseTypeRule(ZEDEEventProperties::Dictionary& properties) {
    const auto baseType = properties.find(std::string(kBaseType));
    const bool baseTypeIsString =
        baseType != properties.end() && dynamic_cast<const ZEDEStringTypedProperty*>(baseType->second.get());
    if (baseTypeIsString) {
        bool hasBaseData = false;
        for (const auto& [name, property] : properties) {
            hasBaseData = hasBaseData || hasPrefixObject(name, kBaseData);
        }
        if (!hasBaseData) {
            warn("baseType was set but baseData is missing.");
            properties.erase(baseType);
        }
        return;
    }
    const auto removed =
        std::erase_if(properties, [](const auto& entry) { return hasPrefixObject(entry.first, kBaseData); });
    if (removed > 0) {
        warn("baseData was set but baseType is missing or invalid.");
    }
    properties.erase(std::string(kBaseType));
}

}  // namespace

std::shared_ptr<ZEDECommonSchemaLog> ZEDEEventLog::toCommonSchemaLogForTargetToken(const std::string& token,
                                                                                   std::int64_t flags) const {
    auto log = ZEDELogWithNameAndProperties::toCommonSchemaLogForTargetToken(token, flags);
    log->name = name;
    setPropertiesAndMetadataForCSLog(*log);
    log->tag = tag;
    return log;
}

void ZEDEEventLog::setPropertiesAndMetadataForCSLog(ZEDECommonSchemaLog& log) const {
    if (!typedProperties) {
        return;
    }
    auto properties = typedProperties->properties();
    applyBaseTypeRule(properties);

    ZEDEPropertyTree tree = ZEDEPropertyTree::object();
    ZEDEPropertyTree metadata = ZEDEPropertyTree::object();
    for (const auto& [propertyName, property] : properties) {
        if (hasPrefixObject(propertyName, kBaseType)) {
            warn("baseType must not be an object.");
        } else if (propertyName == kBaseData) {
            warn("baseData must be an object.");
        } else {
            addTypedProperty(propertyName, *property, metadata, tree);
        }
    }
    if (!tree.empty()) {
        log.data = std::make_shared<ZEDECSData>();
        log.data->setProperties(std::move(tree));
    }
    if (!metadata.empty()) {
        if (!log.ext) {
            log.ext = std::make_shared<ZEDECSExtensions>();
        }
        log.ext->metadataExt = std::make_shared<ZEDEMetadataExtension>();
        log.ext->metadataExt->setMetadata(std::move(metadata));
    }
}

bool ZEDEEventLog::addTypedProperty(const std::string& name, const ZEDETypedProperty& property,
                                    ZEDEPropertyTree& metadata, ZEDEPropertyTree& properties) {
    std::optional<std::int64_t> typeId;
    if (property.type) {
        if (const auto found = metadataTypeIdMapping().find(*property.type);
            found != metadataTypeIdMapping().end()) {
            typeId = found->second;
        }
    }
    const auto keys = splitKeys(name);
    const auto& lastKey = keys.back();
    ZEDEPropertyTree* level = &properties;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const auto existing = level->find(keys[i]);
        if (existing != level->end() && !existing->is_object()) {
            ZEDELogWarning(kZEDEAnalyticsLogTag, [&] {
                return "Property key '" + lastKey + "' already has a value, choosing one.";
            });
            return false;
        }
        level = &(*level)[keys[i]];
        if (level->is_null()) {
            *level = ZEDEPropertyTree::object();
        }
    }
    if (!addTypedProperty(property, *level, lastKey)) {
        return false;
    }
    // The type goes in the "f" tree of the same path, made only once the
    // value has its place, so a refused property leaves no metadata.
    if (typeId) {
        ZEDEPropertyTree* fields = &metadata[kMetadataKey];
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            fields = &(*fields)[keys[i]][kMetadataKey];
        }
        (*fields)[lastKey] = *typeId;
    }
    return true;
}

bool ZEDEEventLog::addTypedProperty(const ZEDETypedProperty& property, ZEDEPropertyTree& tree,
                                    const std::string& key) {
    if (tree.contains(key)) {
        ZEDELogWarning(kZEDEAnalyticsLogTag,
                       [&] { return "Property key '" + key + "' already has a value, choosing one."; });
        return false;
    }
    const auto json = property.serializeToDictionary();
    const auto value = json.find("value");
    tree[key] = value != json.end() ? ZEDEPropertyTree(*value) : ZEDEPropertyTree();
    return true;
}

}  // namespace zedezedid
