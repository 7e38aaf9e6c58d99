/*
 * Converts a stored attribute value to a number by trying each numeric alternative in turn, giving
 * nothing for strings, colours and other kinds, and looks up values by name.
 */
#include "Platform/Text/AttributeValue.h"

namespace platform {

std::optional<double> AttributeValue::number() const {
    if (const auto* real = get<double>()) {
        return *real;
    }
    if (const auto* whole = get<qint64>()) {
        return static_cast<double>(*whole);
    }
    if (const auto* flag = get<bool>()) {
        return *flag ? 1.0 : 0.0;
    }
    return std::nullopt;
}

std::optional<qint64> AttributeValue::integer() const {
    if (const auto* whole = get<qint64>()) {
        return *whole;
    }
    if (const auto* flag = get<bool>()) {
        return *flag ? 1 : 0;
    }
    return std::nullopt;
}

// Variant equality compares the held alternative first, so an integer 1 and a real 1.0 are
// unequal, though number() gives 1 for both.
bool AttributeValue::operator==(const AttributeValue& other) const {
    return storage_ == other.storage_;
}

const AttributeValue* findAttribute(const AttributeDictionary& attributes, const AttributeName& name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
}

}  // namespace platform
