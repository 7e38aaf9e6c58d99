#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// For models made of optional text fields whose JSON member names and archive
// keys are the same: the list of (name, field) pairs drives JSON, equality and
// archiving, so each model only names its fields once.
template <typename T>
using ZEDEStringFields = std::initializer_list<std::pair<const char*, std::optional<std::string> T::*>>;

// The present fields in list order; null when none is present.
template <typename T>
ZEDEJson ZEDEStringFieldsJson(const T& object, ZEDEStringFields<T> fields) {
    ZEDEJson json;
    for (const auto& [key, member] : fields) {
        if (const auto& value = object.*member) {
            json[key] = *value;
        }
    }
    return json;
}

template <typename T>
bool ZEDEStringFieldsEqual(const T& a, const T& b, ZEDEStringFields<T> fields) {
    for (const auto& [key, member] : fields) {
        if (a.*member != b.*member) {
            return false;
        }
    }
    return true;
}

template <typename T>
void ZEDEEncodeStringFields(const T& object, ZEDECoder& coder, ZEDEStringFields<T> fields) {
    for (const auto& [key, member] : fields) {
        coder.encodeString(key, object.*member);
    }
}

template <typename T>
void ZEDEDecodeStringFields(T& object, ZEDEDecoder& coder, ZEDEStringFields<T> fields) {
    for (const auto& [key, member] : fields) {
        object.*member = coder.decodeString(key);
    }
}

}  // namespace zedezedid
