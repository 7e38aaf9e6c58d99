#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDECoding.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// For models made of optional text fields whose JSON member names and archive
// keys are the same: the list of (name, field) pairs drives JSON, equality and
// archiving, so each model only names its fields once.
//
// The lists are static and never freed: a log may still be archived on a
// channel's thread while the process exits and tears its static objects
// down, and reading a freed list there would crash the exit.
template <typename T>
class ZEDEStringFields {
public:
    using Field = std::pair<const char*, std::optional<std::string> T::*>;

    ZEDEStringFields(std::initializer_list<Field> fields) : fields_(new std::vector<Field>(fields)) {}

    auto begin() const { return fields_->begin(); }
    auto end() const { return fields_->end(); }

private:
    const std::vector<Field>* fields_;
};

// Puts the present fields in list order.
template <typename T>
void ZEDEPutStringFields(ZEDEJsonMembers& members, const T& object, const ZEDEStringFields<T>& fields) {
    for (const auto& [key, member] : fields) {
        if (const auto& value = object.*member) {
            members.putString(key, *value);
        }
    }
}

// The present fields in list order; null when none is present.
template <typename T>
ZEDEJson ZEDEStringFieldsJson(const T& object, const ZEDEStringFields<T>& fields) {
    ZEDEJson json;
    ZEDEJsonTreeMembers members(json);
    ZEDEPutStringFields(members, object, fields);
    return json;
}

template <typename T>
bool ZEDEStringFieldsEqual(const T& a, const T& b, const ZEDEStringFields<T>& fields) {
    for (const auto& [key, member] : fields) {
        if (a.*member != b.*member) {
            return false;
        }
    }
    return true;
}

template <typename T>
void ZEDEEncodeStringFields(const T& object, ZEDECoder& coder, const ZEDEStringFields<T>& fields) {
    for (const auto& [key, member] : fields) {
        coder.encodeString(key, object.*member);
    }
}

template <typename T>
void ZEDEDecodeStringFields(T& object, ZEDEDecoder& coder, const ZEDEStringFields<T>& fields) {
    for (const auto& [key, member] : fields) {
        object.*member = coder.decodeString(key);
    }
}

// A model made only of such fields: `Kind` names its class and lists its
// fields in `fields()`; JSON is null when every field is absent; always valid.
template <typename Kind>
class ZEDEStringFieldsModel : public ZEDESerializableObject {
public:
    const char* className() const override { return Kind::kClassName; }
    ZEDEJson serializeToDictionary() const override { return ZEDEStringFieldsJson(self(), Kind::fields()); }
    bool isEqual(const ZEDECoding& other) const override {
        const auto* model = dynamic_cast<const Kind*>(&other);
        return model && ZEDEStringFieldsEqual(self(), *model, Kind::fields());
    }
    void encodeWithCoder(ZEDECoder& coder) const override {
        ZEDEEncodeStringFields(self(), coder, Kind::fields());
    }
    void initWithCoder(ZEDEDecoder& coder) override {
        ZEDEDecodeStringFields(static_cast<Kind&>(*this), coder, Kind::fields());
    }

private:
    const Kind& self() const { return static_cast<const Kind&>(*this); }
};

}  // namespace zedezedid
