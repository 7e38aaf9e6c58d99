/*
 * Declares the typed property base, and through a traits template and one macro, five concrete
 * kinds that differ only in their value type. ZEDEValueTypedProperty sets type from Kind::kType
 * when it is constructed. It sends the JSON, the bare value tree, equality and the archive through
 * ZEDETypedValue<Value>, whose write hands the JSON form to a callback. Optional values (text,
 * dates) hand over nothing when absent, so "value" is left out. bool, int64 and double always hand
 * over a value. Archiving calls the base first and then stores the value under "value".
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDECoding.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {

// A named, typed value of an event. JSON and archive keys "type", "name" and,
// in each kind, "value". Equality compares the type and the value, not the
// name.
class ZEDETypedProperty : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDETypedProperty";

    std::optional<std::string> type;
    std::optional<std::string> name;

    const char* className() const override { return kClassName; }
    ZEDEJson serializeToDictionary() const override;
    // The JSON "value" alone, as a property tree; null when there is none.
    virtual ZEDEPropertyTree valueTree() const { return nullptr; }
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

// How each kind of value is written, archived and compared. `write` hands
// the JSON form of a present value to `put`.
template <typename Value>
struct ZEDETypedValue;

// Absent text writes no "value" member and leaves valueTree null.
template <>
struct ZEDETypedValue<std::optional<std::string>> {
    template <typename Put>
    static void write(const std::optional<std::string>& value, Put&& put) {
        if (value) {
            put(*value);
        }
    }
    static void encode(ZEDECoder& coder, const std::optional<std::string>& value) {
        coder.encodeString("value", value);
    }
    static std::optional<std::string> decode(ZEDEDecoder& coder) { return coder.decodeString("value"); }
};

// Dates become ISO 8601 text in the JSON but are archived as dates.
template <>
struct ZEDETypedValue<std::optional<Date>> {
    template <typename Put>
    static void write(const std::optional<Date>& value, Put&& put) {
        if (value) {
            put(ZEDEUtility::dateToISO8601(*value));
        }
    }
    static void encode(ZEDECoder& coder, const std::optional<Date>& value) {
        coder.encodeDate("value", value);
    }
    static std::optional<Date> decode(ZEDEDecoder& coder) { return coder.decodeDate("value"); }
};

// Plain values have no absent state, so false, 0 and 0.0 are still written.
template <>
struct ZEDETypedValue<bool> {
    template <typename Put>
    static void write(bool value, Put&& put) {
        put(value);
    }
    static void encode(ZEDECoder& coder, bool value) { coder.encodeBool("value", value); }
    static bool decode(ZEDEDecoder& coder) { return coder.decodeBool("value"); }
};

template <>
struct ZEDETypedValue<std::int64_t> {
    template <typename Put>
    static void write(std::int64_t value, Put&& put) {
        put(value);
    }
    static void encode(ZEDECoder& coder, std::int64_t value) { coder.encodeInt64("value", value); }
    static std::int64_t decode(ZEDEDecoder& coder) { return coder.decodeInt64("value"); }
};

template <>
struct ZEDETypedValue<double> {
    template <typename Put>
    static void write(double value, Put&& put) {
        put(value);
    }
    static void encode(ZEDECoder& coder, double value) { coder.encodeDouble("value", value); }
    static double decode(ZEDEDecoder& coder) { return coder.decodeDouble("value"); }
};

// One kind of typed property: `Kind` names the class and its type text.
// Values compare with ==, so two NaN doubles are unequal.
template <typename Kind, typename Value>
class ZEDEValueTypedProperty : public ZEDETypedProperty {
public:
    // Gives every kind its type text from the start. initWithCoder later overwrites it with the
    // archived type, which may be absent.
    ZEDEValueTypedProperty() { type = Kind::kType; }

    // Value-initialized: an empty optional, false or 0 until it is set or decoded.
    Value value{};

    const char* className() const override { return Kind::kClassName; }
    ZEDEJson serializeToDictionary() const override {
        ZEDEJson json = ZEDETypedProperty::serializeToDictionary();
        // The lambda takes const auto& because write hands over a std::string for text and dates,
        // but a bool, int64 or double for the other kinds.
        ZEDETypedValue<Value>::write(value, [&json](const auto& written) { json["value"] = written; });
        return json;
    }
    ZEDEPropertyTree valueTree() const override {
        ZEDEPropertyTree tree;
        // Uses the same write path as the JSON, so valueTree matches the "value" member. For
        // example, a long of 5 gives the tree 5, and absent text gives null.
        ZEDETypedValue<Value>::write(value, [&tree](const auto& written) { tree = written; });
        return tree;
    }
    bool isEqual(const ZEDECoding& other) const override {
        const auto* property = dynamic_cast<const Kind*>(&other);
        // The cast to Kind makes two different kinds unequal even when their type text was changed
        // to match.
        return property && ZEDETypedProperty::isEqual(other) && value == property->value;
    }
    void encodeWithCoder(ZEDECoder& coder) const override {
        ZEDETypedProperty::encodeWithCoder(coder);
        ZEDETypedValue<Value>::encode(coder, value);
    }
    void initWithCoder(ZEDEDecoder& coder) override {
        // Mirrors encodeWithCoder: the base keys first, then "value".
        ZEDETypedProperty::initWithCoder(coder);
        value = ZEDETypedValue<Value>::decode(coder);
    }
};

// The five kinds: a row each.
#define ZEDE_TYPED_PROPERTY(ClassName, TypeText, Value)                 \
    class ClassName : public ZEDEValueTypedProperty<ClassName, Value> { \
    public:                                                             \
        static constexpr const char kClassName[] = #ClassName;          \
        static constexpr const char kType[] = TypeText;                 \
    };
// Each row defines a class named by its first argument. Its kClassName is that name as text, and
// its kType is the JSON type text.
ZEDE_TYPED_PROPERTY(ZEDEStringTypedProperty, "string", std::optional<std::string>)
ZEDE_TYPED_PROPERTY(ZEDEBooleanTypedProperty, "boolean", bool)
ZEDE_TYPED_PROPERTY(ZEDEDateTimeTypedProperty, "dateTime", std::optional<Date>)
ZEDE_TYPED_PROPERTY(ZEDELongTypedProperty, "long", std::int64_t)
ZEDE_TYPED_PROPERTY(ZEDEDoubleTypedProperty, "double", double)
#undef ZEDE_TYPED_PROPERTY

}  // namespace zedezedid
