/*
 * Puts each member into the referenced tree object by key, so putting the same key again replaces
 * its earlier value.
 */
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"

#include <string>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

void ZEDEJsonTreeMembers::putString(const char* key, std::string_view value) {
    object_[key] = std::string(value);
}

void ZEDEJsonTreeMembers::putNumber(const char* key, std::int64_t value) {
    object_[key] = value;
}

void ZEDEJsonTreeMembers::putBool(const char* key, bool value) {
    object_[key] = value;
}

void ZEDEJsonTreeMembers::putStrings(const char* key, const std::vector<std::string>& values) {
    object_[key] = values;
}

void ZEDEJsonTreeMembers::putStringDictionary(const char* key, const ZEDEStringDictionary& values) {
    object_[key] = values;
}

void ZEDEJsonTreeMembers::putJson(const char* key, ZEDEJson value) {
    object_[key] = std::move(value);
}

// A nested object is built as its own tree through serializeToDictionary and stored as this
// member's value.
void ZEDEJsonTreeMembers::putObject(const char* key, const ZEDESerializableObject& object) {
    object_[key] = object.serializeToDictionary();
}

}  // namespace zedezedid
