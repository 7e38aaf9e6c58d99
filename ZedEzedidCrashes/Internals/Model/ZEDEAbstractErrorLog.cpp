/*
 * Adds the process and thread details of a crash to the base log and keeps four representations of
 * them in step. writeMembers builds the JSON, encodeWithCoder and initWithCoder read and write the
 * archive under the same keys, isEqual compares every field, and isValid requires three of them.
 * Each method calls ZEDELogWithProperties first and then handles its own fields in one fixed
 * order. errorId is written under the key "id" in both JSON and the archive.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEAbstractErrorLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"

namespace zedezedid {

void ZEDEAbstractErrorLog::writeMembers(ZEDEJsonMembers& members) const {
    // The base members come first, so this type's keys follow them.
    ZEDELogWithProperties::writeMembers(members);
    ZEDEPutString(members, "id", errorId);
    ZEDEPutNumber(members, "processId", processId);
    ZEDEPutString(members, "processName", processName);
    ZEDEPutNumber(members, "parentProcessId", parentProcessId);
    ZEDEPutString(members, "parentProcessName", parentProcessName);
    ZEDEPutNumber(members, "errorThreadId", errorThreadId);
    ZEDEPutString(members, "errorThreadName", errorThreadName);
    // "fatal" uses putBool directly and is written in every case, false included.
    members.putBool("fatal", fatal);
    if (appLaunchTimestamp) {
        // The date is turned into ISO 8601 text only when it is present.
        members.putString("appLaunchTimestamp", ZEDEUtility::dateToISO8601(*appLaunchTimestamp));
    }
    ZEDEPutString(members, "architecture", architecture);
}

bool ZEDEAbstractErrorLog::isValid() const {
    if (!ZEDELogWithProperties::isValid()) {
        return false;
    }
    // The ternaries report only the first missing field, in the order errorId, processId,
    // processName. Example: with both processId and processName absent, only "processId" is
    // logged.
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
    // dynamic_cast gives null for any other type, so the comparison answers false before it reads
    // any field. optional `==` compares presence as well as value.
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
    // The key "id" matches the one initWithCoder reads back into errorId.
    coder.encodeString("id", errorId);
    ZEDEEncodeNumber(coder, "processId", processId);
    coder.encodeString("processName", processName);
    ZEDEEncodeNumber(coder, "parentProcessId", parentProcessId);
    coder.encodeString("parentProcessName", parentProcessName);
    ZEDEEncodeNumber(coder, "errorThreadId", errorThreadId);
    coder.encodeString("errorThreadName", errorThreadName);
    coder.encodeBool("fatal", fatal);
    // encodeDate takes the optional itself, so an absent timestamp goes to the coder as absent.
    coder.encodeDate("appLaunchTimestamp", appLaunchTimestamp);
    coder.encodeString("architecture", architecture);
}

void ZEDEAbstractErrorLog::initWithCoder(ZEDEDecoder& coder) {
    ZEDELogWithProperties::initWithCoder(coder);
    // Every key read here has to match the one used in encodeWithCoder.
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
