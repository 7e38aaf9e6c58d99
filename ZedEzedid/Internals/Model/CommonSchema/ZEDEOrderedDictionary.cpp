/*
 * Keeps every entry in one JSON object. Each method reads, replaces or resets that object.
 */
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEOrderedDictionary.h"

namespace zedezedid {

ZEDEOrderedDictionary::ZEDEOrderedDictionary(std::size_t capacity) {
    // Only reserves room in the underlying object container. The content stays unchanged.
    entries_.get_ref<ZEDEJson::object_t&>().reserve(capacity);
}

void ZEDEOrderedDictionary::setObject(ZEDEJson value, const std::string& key) {
    entries_[key] = std::move(value);
}

const ZEDEJson* ZEDEOrderedDictionary::objectForKey(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &*found;
}

std::vector<std::string> ZEDEOrderedDictionary::keyEnumerator() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& [key, value] : entries_.items()) {
        keys.push_back(key);
    }
    return keys;
}

void ZEDEOrderedDictionary::removeAllObjects() {
    // Resets to an empty object rather than to null, so json() still gives {} and count() gives 0.
    entries_ = ZEDEJson::object();
}

}  // namespace zedezedid
