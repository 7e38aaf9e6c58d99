/*
 * Builds the JSON of a Common Schema data part from its property tree, putting "baseType" and
 * "baseData" ahead of the other entries.
 */
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSData.h"

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEOrderedDictionary.h"

namespace zedezedid {

ZEDEJson ZEDECSData::serializeToDictionary() const {
    const auto entries = properties();
    if (!entries) {
        return nullptr;
    }
    ZEDEOrderedDictionary data(entries->is_object() ? entries->size() : 0);
    // A tree that is not an object, such as an array, yields an empty dictionary rather than null.
    if (entries->is_object()) {
        for (const char* first : {"baseType", "baseData"}) {
            if (const auto found = entries->find(first); found != entries->end()) {
                data.setObject(ZEDEJson(*found), first);
            }
        }
        // Also sets "baseType" and "baseData" again, with the same values.
        for (const auto& [key, value] : entries->items()) {
            data.setObject(ZEDEJson(value), key);
        }
    }
    return std::move(data).takeJson();
}

}  // namespace zedezedid
