/*
 * Gives the model base classes their shared defaults: a model's JSON text is its tree written out,
 * while an object model writes its members once, either into a tree or straight as text.
 */
#include "ZedEzedid/Internals/Util/ZEDECoding.h"

#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

void ZEDESerializableObject::writeJson(ZEDEJsonWriter& writer) const {
    writer.writeJson(serializeToDictionary());
}

ZEDEJson ZEDEJsonObjectModel::serializeToDictionary() const {
    ZEDEJson json = ZEDEJson::object();
    // The adapter lets the same writeMembers fill a tree that it would otherwise stream as text.
    ZEDEJsonTreeMembers members(json);
    writeMembers(members);
    return json;
}

void ZEDEJsonObjectModel::writeJson(ZEDEJsonWriter& writer) const {
    writer.beginObject();
    writeMembers(writer);
    writer.endObject();
}

void ZEDELogInvalidField(const char* className, const char* field, const std::source_location& where) {
    ZEDELog(
        ZEDELogLevel::Verbose, kZEDELogTag,
        [className, field] { return std::string(className) + ": \"" + field + "\" is not valid."; }, where);
}

}  // namespace zedezedid
