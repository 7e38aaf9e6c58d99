#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// A dictionary that keeps its keys in the order of their first insertion, so
// its JSON lists them that way. Setting a key again replaces the value in
// place.
class ZEDEOrderedDictionary {
public:
    ZEDEOrderedDictionary() = default;
    explicit ZEDEOrderedDictionary(std::size_t capacity);

    void setObject(ZEDEJson value, const std::string& key);
    // The value under `key`, or null when there is none.
    const ZEDEJson* objectForKey(const std::string& key) const;
    // The keys in insertion order.
    std::vector<std::string> keyEnumerator() const;
    std::size_t count() const { return entries_.size(); }
    void removeAllObjects();
    ZEDEOrderedDictionary mutableCopy() const { return *this; }
    // Equal entries in the same key order.
    bool isEqualToDictionary(const ZEDEOrderedDictionary& other) const { return entries_ == other.entries_; }

    // The JSON object, members in key order.
    const ZEDEJson& json() const { return entries_; }
    ZEDEJson takeJson() && { return std::move(entries_); }

private:
    ZEDEJson entries_ = ZEDEJson::object();
};

}  // namespace zedezedid
