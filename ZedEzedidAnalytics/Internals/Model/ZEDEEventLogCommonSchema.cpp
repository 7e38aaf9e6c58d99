/*
 * Converts an event log into a Common Schema log. The base conversion fills the envelope, then the
 * typed properties become a nested data tree keyed by their dotted names, with a parallel metadata
 * tree of type ids. baseTypeRule looks at the whole property set first to decide whether
 * "baseType" and the "baseData." entries survive. Each surviving property then goes through
 * addTypedProperty, which walks or builds the tree one dotted segment at a time and refuses
 * collisions. The data and the metadata extension are attached only when they are non-empty.
 */
#include <algorithm>
#include <string_view>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "ZedEzedidAnalytics/Internals/Util/ZEDEAnalyticsLogTag.h"

namespace zedezedid {
namespace {

constexpr std::string_view kBaseType = "baseType";
constexpr std::string_view kBaseData = "baseData";
constexpr const char kMetadataKey[] = "f";

// The name must be longer than the prefix, start with it and have a dot right after it:
// "baseData.x" matches "baseData", but "baseData" and "baseDataX" do not.
bool hasPrefixObject(const std::string& name, std::string_view prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name[prefix.size()] == '.';
}

void warn(const char* message) {
    ZEDELogWarning(kZEDEAnalyticsLogTag, [message] { return std::string(message); });
}

// Which "baseType" and "baseData" entries the conversion leaves out:
// "baseType" names the shape of "baseData"; one without the other is dropped.
struct BaseTypeRule {
    bool dropsBaseType = false;
    bool dropsBaseData = false;

    bool drops(const std::string& name) const {
        return (dropsBaseType && name == kBaseType) || (dropsBaseData && hasPrefixObject(name, kBaseData));
    }
};

// Cases: a string baseType with some baseData.* keeps both; a string baseType alone drops
// baseType; no baseType, or one that is not a string (a long, say), drops both, with a warning
// only if baseData.* entries existed.
BaseTypeRule baseTypeRule(const ZEDEEventProperties::Dictionary& properties) {
    const auto baseType = properties.find(std::string(kBaseType));
    const bool baseTypeIsString =
        baseType != properties.end() && dynamic_cast<const ZEDEStringTypedProperty*>(baseType->second.get());
    const bool hasBaseData = std::any_of(properties.begin(), properties.end(), [](const auto& entry) {
        return hasPrefixObject(entry.first, kBaseData);
    });
    if (baseTypeIsString) {
        if (!hasBaseData) {
            warn("baseType was set but baseData is missing.");
            return {.dropsBaseType = true};
        }
        return {};
    }
    if (hasBaseData) {
        warn("baseData was set but baseType is missing or invalid.");
    }
    return {.dropsBaseType = true, .dropsBaseData = true};
}

}  // namespace

std::shared_ptr<ZEDECommonSchemaLog> ZEDEEventLog::toCommonSchemaLogForTargetToken(const std::string& token,
                                                                                   std::int64_t flags) const {
    // The name and tag are set after the base conversion, so they override whatever it put there.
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
    // A snapshot: the properties may be the caller's, and stay as they are.
    const auto properties = typedProperties->snapshot();
    // The rule is worked out over the whole snapshot before any property is placed, because
    // whether baseType stays depends on entries that the loop may reach later.
    const auto rule = baseTypeRule(*properties);

    ZEDEPropertyTree tree = ZEDEPropertyTree::object();
    ZEDEPropertyTree metadata = ZEDEPropertyTree::object();
    for (const auto& [propertyName, property] : *properties) {
        if (rule.drops(propertyName)) {
            continue;
        }
        // "baseType.x" and a bare "baseData" are warned about and skipped, never placed in the
        // tree.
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
        // An existing extension object is kept, and only its metadata extension is replaced.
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
    // Each key but the last names a level of the tree, made when missing.
    std::string_view rest = name;
    // Example: "a.b.c" walks "a" and then "b", creating objects where they are missing, and ends
    // with level at a.b and rest "c".
    ZEDEPropertyTree* level = &properties;
    for (auto dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        const auto existing = level->find(rest.substr(0, dot));
        // A middle segment that already holds a non-object value (say "a" was set to 1 before
        // "a.b" arrives) refuses the new property. The warning names only the last segment of the
        // full name.
        if (existing != level->end() && !existing->is_object()) {
            ZEDELogWarning(kZEDEAnalyticsLogTag, [&] {
                return "Property key '" + name.substr(name.rfind('.') + 1) +
                       "' already has a value, choosing one.";
            });
            return false;
        }
        level = &(*level)[rest.substr(0, dot)];
        // operator[] on a missing key inserts a null entry, which becomes an empty object here so
        // that deeper segments can be added.
        if (level->is_null()) {
            *level = ZEDEPropertyTree::object();
        }
        rest.remove_prefix(dot + 1);
    }
    const std::string lastKey(rest);
    if (!addTypedProperty(property, *level, lastKey)) {
        return false;
    }
    // The type goes in the "f" tree of the same path, made only once the
    // value has its place, so a refused property leaves no metadata.
    if (typeId) {
        // Example: "a.b.c" holding a long gives metadata {"f":{"a":{"f":{"b":{"f":{"c":4}}}}}}:
        // each middle segment nests under its own "f", and the last key takes the type id.
        ZEDEPropertyTree* fields = &metadata[kMetadataKey];
        rest = name;
        for (auto dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
            fields = &(*fields)[rest.substr(0, dot)][kMetadataKey];
            rest.remove_prefix(dot + 1);
        }
        (*fields)[lastKey] = *typeId;
    }
    return true;
}

bool ZEDEEventLog::addTypedProperty(const ZEDETypedProperty& property, ZEDEPropertyTree& tree,
                                    const std::string& key) {
    // emplace never overwrites, so on a duplicate key the value already there stays and the new
    // one is dropped.
    if (!tree.emplace(key, property.valueTree()).second) {
        ZEDELogWarning(kZEDEAnalyticsLogTag,
                       [&] { return "Property key '" + key + "' already has a value, choosing one."; });
        return false;
    }
    return true;
}

}  // namespace zedezedid
