/*
 * Writes and reads the custom-properties log in two forms. The ingestion JSON comes from
 * writeMembers, which builds an array of typed objects with serializeProperty. The archive form
 * comes from encodeWithCoder and is read back by initWithCoder: it stores the map as one object
 * wrapped under "$dict", converting each value with archived and fromArchived. Every override runs
 * the ZEDEAbstractLog version first, so the base fields are handled before the properties. isValid
 * adds one rule on top of the base rule: the map must exist and must not be empty.
 */
#include "ZedEzedid/Internals/Model/ZEDECustomPropertiesLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

constexpr const char kPropertiesKey[] = "properties";
// The archive stores the map as {"$dict": {name: value, ...}}, and initWithCoder accepts only that
// exact shape.
constexpr const char kDictKey[] = "$dict";

// Merges the given lambdas into one callable, so std::visit picks the lambda whose parameter
// matches the variant's active alternative.
template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};

// The archive form of a value: clear as null, dates and reals in their
// archive forms, the rest as JSON.
nlohmann::json archived(const ZEDECustomPropertyValue& value) {
    return std::visit(Overloaded{[](ZEDECustomPropertyClear) { return nlohmann::json(); },
                                 [](bool flag) { return nlohmann::json(flag); },
                                 [](std::int64_t number) { return nlohmann::json(number); },
                                 [](double number) { return ZEDECoder::archivedReal(number); },
                                 [](Date date) { return ZEDECoder::archivedDate(date); },
                                 [](const std::string& text) { return nlohmann::json(text); }},
                      value);
}

// The checks run in a fixed order. Null, booleans, strings and integers are tried before the date
// and real decoders, so a whole number comes back as int64 and never as a double. nlohmann parses
// non-negative integers as unsigned: 42 arrives unsigned and becomes int64 42 through the second
// integer branch. An unsigned value above INT64_MAX skips both integer branches and reaches the
// date check. The real check then refuses it because it is still an integer, so it ends as nullopt
// unless the date decoder accepts it.
std::optional<ZEDECustomPropertyValue> fromArchived(const nlohmann::json& value) {
    if (value.is_null()) {
        return ZEDECustomPropertyClear{};
    }
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX) {
        return value.get<std::int64_t>();
    }
    // A value that both the date and real decoders would accept becomes a date, because this check
    // comes first.
    if (auto date = ZEDEDecoder::dateFromArchived(value)) {
        return *date;
    }
    // The is_number_integer test stops whole numbers that reached this point from being read as
    // doubles.
    if (auto real = ZEDEDecoder::realFromArchived(value); real && !value.is_number_integer()) {
        return *real;
    }
    return std::nullopt;
}

}  // namespace

// int64 and double both serialize as "number", so the JSON alone no longer tells them apart. Dates
// become ISO 8601 text through ZEDEUtility::dateToISO8601, and a clear carries a type but no
// "value".
ZEDEJson ZEDECustomPropertiesLog::serializeProperty(const ZEDECustomPropertyValue& value) {
    return std::visit(
        Overloaded{[](ZEDECustomPropertyClear) {
                       return ZEDEJson{{"type", "clear"}};
                   },
                   [](bool flag) {
                       return ZEDEJson{{"type", "boolean"}, {"value", flag}};
                   },
                   [](std::int64_t number) {
                       return ZEDEJson{{"type", "number"}, {"value", number}};
                   },
                   [](double number) {
                       return ZEDEJson{{"type", "number"}, {"value", number}};
                   },
                   [](Date date) {
                       return ZEDEJson{{"type", "dateTime"}, {"value", ZEDEUtility::dateToISO8601(date)}};
                   },
                   [](const std::string& text) {
                       return ZEDEJson{{"type", "string"}, {"value", text}};
                   }},
        value);
}

// An absent map writes no "properties" key. An empty map writes an empty array, although isValid
// rejects such a log. The name is added to each property object after serializeProperty builds it.
void ZEDECustomPropertiesLog::writeMembers(ZEDEJsonMembers& members) const {
    ZEDEAbstractLog::writeMembers(members);
    if (properties) {
        ZEDEJson list = ZEDEJson::array();
        for (const auto& [name, value] : *properties) {
            ZEDEJson property = serializeProperty(value);
            property["name"] = name;
            list.push_back(std::move(property));
        }
        members.putJson(kPropertiesKey, std::move(list));
    }
}

bool ZEDECustomPropertiesLog::isValid() const {
    if (!ZEDEAbstractLog::isValid()) {
        return false;
    }
    // An empty map fails just like a missing one.
    if (!properties || properties->empty()) {
        ZEDELogInvalidField(kClassName, kPropertiesKey);
        return false;
    }
    return true;
}

bool ZEDECustomPropertiesLog::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDECustomPropertiesLog*>(&other);
    // The cast fails for any other class, and then the result is false. The maps are compared with
    // ==, so the values must match in both type and content.
    return log && ZEDEAbstractLog::isEqual(other) && properties == log->properties;
}

void ZEDECustomPropertiesLog::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEAbstractLog::encodeWithCoder(coder);
    // The type string is stored under the key "customProperties", and initWithCoder reads it back
    // from that key, overwriting whatever the base decode set.
    coder.encodeString("customProperties", type);
    if (properties) {
        nlohmann::json members = nlohmann::json::object();
        for (const auto& [name, value] : *properties) {
            members[name] = archived(value);
        }
        coder.encodeArchivedValue(kPropertiesKey, {{kDictKey, std::move(members)}});
    }
}

void ZEDECustomPropertiesLog::initWithCoder(ZEDEDecoder& coder) {
    ZEDEAbstractLog::initWithCoder(coder);
    type = coder.decodeString("customProperties");
    // Clears any earlier map first, so a missing or malformed key leaves properties as nullopt.
    properties.reset();
    const auto* stored = coder.archivedValue(kPropertiesKey);
    if (!stored) {
        return;
    }
    // The stored value must be an object with exactly one member, "$dict", and that member must
    // itself be an object; anything else is reported as a wrong type.
    if (!stored->is_object() || stored->size() != 1 || !stored->contains(kDictKey) ||
        !(*stored)[kDictKey].is_object()) {
        coder.failWrongType(kPropertiesKey);
        return;
    }
    ZEDECustomPropertyMap values;
    for (const auto& [name, item] : (*stored)[kDictKey].items()) {
        auto value = fromArchived(item);
        // One undecodable value fails the whole key: the function returns before assigning, so
        // properties stays nullopt.
        if (!value) {
            coder.failWrongType(kPropertiesKey);
            return;
        }
        values.emplace(name, std::move(*value));
    }
    properties = std::move(values);
}

}  // namespace zedezedid
