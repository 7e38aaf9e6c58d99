/*
 * Turns the fields shared by every error log into a dictionary, an archive, an equality test and a
 * validity check, each layered on ZEDELogWithProperties by calling the base version first and then
 * handling this class's own fields. The archive keys match the dictionary keys, errorId travelling
 * as "id" in both, so serializeToDictionary, encodeWithCoder and initWithCoder must keep the same
 * key names in step when a field is added.
 */
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEAbstractErrorLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"

namespace zedezedid {

ZEDEJson ZEDEAbstractErrorLog::serializeToDictionary() const {
    // The base fields come first; the keys below are added to that same object.
    ZEDEJson json = ZEDELogWithProperties::serializeToDictionary();
    ZEDEPutString(json, "id", errorId);
    ZEDEPutNumber(json, "processId", processId);
    ZEDEPutString(json, "processName", processName);
    ZEDEPutNumber(json, "parentProcessId", parentProcessId);
    ZEDEPutString(json, "parentProcessName", parentProcessName);
    ZEDEPutNumber(json, "errorThreadId", errorThreadId);
    ZEDEPutString(json, "errorThreadName", errorThreadName);
    json["fatal"] = fatal;
    // Only a timestamp that is present is written, as ISO 8601; an absent one leaves the key out
    // rather than writing a null.
    if (appLaunchTimestamp) {
        json["appLaunchTimestamp"] = ZEDEUtility::dateToISO8601(*appLaunchTimestamp);
    }
    ZEDEPutString(json, "architecture", architecture);
    return json;
}

bool ZEDEAbstractErrorLog::isValid() const {
    if (!ZEDELogWithProperties::isValid()) {
        return false;
    }
    // The checks run in this order and stop at the first unset field, so a log missing both
    // errorId and processName reports only "errorId".
    const char* missing = !errorId       ? "errorId"
                          : !processId   ? "processId"
                          : !processName ? "processName"
                                         : nullptr;
    if (missing != nullptr) {
        ZEDELogInvalidField(className(), missing);
        return false;
    }
    return true;
}

bool ZEDEAbstractErrorLog::isEqual(const ZEDECoding& other) const {
    // Any other type fails the cast and compares unequal. All fields are compared, including the
    // parent-process and thread fields that isValid does not require.
    const auto* log = dynamic_cast<const ZEDEAbstractErrorLog*>(&other);
    return log && ZEDELogWithProperties::isEqual(other) && errorId == log->errorId &&
           processId == log->processId && processName == log->processName &&
           parentProcessId == log->parentProcessId && parentProcessName == log->parentProcessName &&
           errorThreadId == log->errorThreadId && errorThreadName == log->errorThreadName &&
           fatal == log->fatal && appLaunchTimestamp == log->appLaunchTimestamp &&
           architecture == log->architecture;
}

void ZEDEAbstractErrorLog::encodeWithCoder(ZEDECoder& coder) const {
    ZEDELogWithProperties::encodeWithCoder(coder);
    coder.encodeString("id", errorId);
    ZEDEEncodeNumber(coder, "processId", processId);
    coder.encodeString("processName", processName);
    ZEDEEncodeNumber(coder, "parentProcessId", parentProcessId);
    coder.encodeString("parentProcessName", parentProcessName);
    ZEDEEncodeNumber(coder, "errorThreadId", errorThreadId);
    coder.encodeString("errorThreadName", errorThreadName);
    coder.encodeBool("fatal", fatal);
    // The date is handed over as it stands, absent or not; initWithCoder reads it back under the
    // same key.
    coder.encodeDate("appLaunchTimestamp", appLaunchTimestamp);
    coder.encodeString("architecture", architecture);
}

void ZEDEAbstractErrorLog::initWithCoder(ZEDEDecoder& coder) {
    // Decoding follows the same key names as encodeWithCoder, base fields first, so a key renamed
    // in one place must be renamed in the other.
    ZEDELogWithProperties::initWithCoder(coder);
    errorId = coder.decodeString("id");
    processId = ZEDEDecodeNumber(coder, "processId");
    processName = coder.decodeString("processName");
    parentProcessId = ZEDEDecodeNumber(coder, "parentProcessId");
    parentProcessName = coder.decodeString("parentProcessName");
    errorThreadId = ZEDEDecodeNumber(coder, "errorThreadId");
    errorThreadName = coder.decodeString("errorThreadName");
    fatal = coder.decodeBool("fatal");
    appLaunchTimestamp = coder.decodeDate("appLaunchTimestamp");
    architecture = coder.decodeString("architecture");
}

}  // namespace zedezedid
