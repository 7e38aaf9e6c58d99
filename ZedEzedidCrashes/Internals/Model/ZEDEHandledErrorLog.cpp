/*
 * Adds an error id and an exception to the base log with properties. Each operation runs the base
 * class's version first and then handles these two fields, so the base members come first in JSON
 * and in the archive.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEHandledErrorLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"

namespace zedezedid {

ZEDEHandledErrorLog::ZEDEHandledErrorLog() {
    // Every new handled error log carries this type before any other field is set.
    type = "handledError";
}

void ZEDEHandledErrorLog::writeMembers(ZEDEJsonMembers& members) const {
    ZEDELogWithProperties::writeMembers(members);
    ZEDEPutString(members, "id", errorId);
    ZEDEPutObject(members, "exception", exception);
}

bool ZEDEHandledErrorLog::isValid() const {
    if (!ZEDELogWithProperties::isValid()) {
        return false;
    }
    // Picks the first missing field: with both absent only "errorId" is logged. className() rather
    // than kClassName reports the dynamic type's name.
    const char* missing = !errorId ? "errorId" : !exception ? "exception" : nullptr;
    if (missing != nullptr) {
        ZEDELogInvalidField(className(), missing);
        return false;
    }
    return true;
}

bool ZEDEHandledErrorLog::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDEHandledErrorLog*>(&other);
    // The dynamic_cast check comes first, so base equality is only asked against another handled
    // error log.
    return log && ZEDELogWithProperties::isEqual(other) && errorId == log->errorId &&
           ZEDEObjectsEqual(exception, log->exception);
}

void ZEDEHandledErrorLog::encodeWithCoder(ZEDECoder& coder) const {
    ZEDELogWithProperties::encodeWithCoder(coder);
    coder.encodeString("id", errorId);
    coder.encodeObject("exception", exception);
}

void ZEDEHandledErrorLog::initWithCoder(ZEDEDecoder& coder) {
    ZEDELogWithProperties::initWithCoder(coder);
    errorId = coder.decodeString("id");
    exception = coder.decodeObject<ZEDEException>("exception");
}

}  // namespace zedezedid
