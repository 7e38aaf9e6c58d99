/*
 * Provides the writers, comparisons and archive readers the crash models use for optional fields,
 * each keyed by name and skipping absent values. JSON writers target a ZEDEJsonMembers sink; the
 * ZEDEJson overloads wrap a tree in ZEDEJsonTreeMembers and forward, so both paths emit the same
 * keys. Archive readers check archivedValue first to tell absent from present, and on a bad value
 * call failWrongType and return absent.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDECoding.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"

namespace zedezedid {

// Field helpers shared by the crash models: optional numbers, lists of
// nested model objects, and their JSON, equality and archive forms. Absent
// stays absent everywhere; an empty list stays an empty list.

template <typename T>
using ZEDEObjectList = std::optional<std::vector<std::shared_ptr<T>>>;

inline void ZEDEPutString(ZEDEJsonMembers& members, const char* key,
                          const std::optional<std::string>& value) {
    // Absent values write no key at all, not a null.
    if (value) {
        members.putString(key, *value);
    }
}

inline void ZEDEPutNumber(ZEDEJsonMembers& members, const char* key,
                          const std::optional<std::int64_t>& value) {
    if (value) {
        members.putNumber(key, *value);
    }
}

template <typename T>
void ZEDEPutObject(ZEDEJsonMembers& members, const char* key, const std::shared_ptr<T>& value) {
    if (value) {
        members.putObject(key, *value);
    }
}

template <typename T>
void ZEDEPutObjectList(ZEDEJsonMembers& members, const char* key, const ZEDEObjectList<T>& list) {
    if (!list) {
        return;
    }
    ZEDEJson array = ZEDEJson::array();
    for (const auto& item : *list) {
        // A null pointer in the list becomes a default ZEDEJson entry rather than being dropped,
        // so positions are kept: [a, null, b] writes three elements.
        array.push_back(item ? item->serializeToDictionary() : ZEDEJson());
    }
    members.putJson(key, std::move(array));
}

// The same helpers for models that still build their tree themselves.
inline void ZEDEPutString(ZEDEJson& json, const char* key, const std::optional<std::string>& value) {
    // The adapter writes into the given tree, so the forwarding overloads behave exactly like the
    // member-sink versions.
    ZEDEJsonTreeMembers members(json);
    ZEDEPutString(members, key, value);
}

inline void ZEDEPutNumber(ZEDEJson& json, const char* key, const std::optional<std::int64_t>& value) {
    ZEDEJsonTreeMembers members(json);
    ZEDEPutNumber(members, key, value);
}

template <typename T>
void ZEDEPutObject(ZEDEJson& json, const char* key, const std::shared_ptr<T>& value) {
    ZEDEJsonTreeMembers members(json);
    ZEDEPutObject(members, key, value);
}

template <typename T>
void ZEDEPutObjectList(ZEDEJson& json, const char* key, const ZEDEObjectList<T>& list) {
    ZEDEJsonTreeMembers members(json);
    ZEDEPutObjectList(members, key, list);
}

template <typename T>
bool ZEDEObjectListsEqual(const ZEDEObjectList<T>& a, const ZEDEObjectList<T>& b) {
    // Both absent compare equal; one absent, even against an empty list, compares unequal.
    if (!a || !b) {
        return !a && !b;
    }
    if (a->size() != b->size()) {
        return false;
    }
    // Elements compare pairwise by position, so the same frames in another order are unequal.
    for (size_t i = 0; i < a->size(); ++i) {
        if (!ZEDEObjectsEqual((*a)[i], (*b)[i])) {
            return false;
        }
    }
    return true;
}

inline void ZEDEEncodeNumber(ZEDECoder& coder, const char* key, const std::optional<std::int64_t>& value) {
    if (value) {
        coder.encodeInt64(key, *value);
    }
}

inline std::optional<std::int64_t> ZEDEDecodeNumber(ZEDEDecoder& coder, const char* key) {
    // Checking for the key first keeps a missing number absent instead of passing a missing key to
    // decodeInt64.
    if (coder.archivedValue(key) == nullptr) {
        return std::nullopt;
    }
    return coder.decodeInt64(key);
}

// Bytes are archived as standard Base64 text; text that does not decode fails
// the read like any value of the wrong type.
void ZEDEEncodeData(ZEDECoder& coder, const char* key, const std::optional<Data>& value);
std::optional<Data> ZEDEDecodeData(ZEDEDecoder& coder, const char* key);

template <typename T>
void ZEDEEncodeObjectList(ZEDECoder& coder, const char* key, const ZEDEObjectList<T>& list) {
    // An absent list writes nothing while an empty one writes an empty array, so the two stay
    // distinct after a round trip.
    if (!list) {
        return;
    }
    coder.encodeObjectArray(key, *list);
}

template <typename T>
ZEDEObjectList<T> ZEDEDecodeObjectList(ZEDEDecoder& coder, const char* key) {
    const nlohmann::json* archived = coder.archivedValue(key);
    if (archived == nullptr) {
        return std::nullopt;
    }
    // A value under the key that is not an array fails the read instead of being taken as empty.
    if (!archived->is_array()) {
        coder.failWrongType(key);
        return std::nullopt;
    }
    std::vector<std::shared_ptr<T>> list;
    for (const nlohmann::json& item : *archived) {
        auto typed = std::dynamic_pointer_cast<T>(ZEDEDecoder::objectFromArchived(item, coder));
        // Any element that fails to decode or is of another type fails the whole list: a frames
        // array holding one thread yields absent, not a shorter list.
        if (!typed) {
            coder.failWrongType(key);
            return std::nullopt;
        }
        list.push_back(std::move(typed));
    }
    return list;
}

}  // namespace zedezedid
