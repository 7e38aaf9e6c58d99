/*
 * Adds the details of an Apple-platform crash to the common error-log fields: architecture ids,
 * application path, the OS and language exception fields, threads, binaries, registers and a
 * nested exception. The constructor sets the log type to "appleError". Each override calls
 * ZEDEAbstractErrorLog first and then handles these fields in the same order. JSON goes through
 * writeMembers, the archive through encodeWithCoder and initWithCoder, and isValid adds five
 * required fields to the base checks.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEAppleErrorLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"

namespace zedezedid {

ZEDEAppleErrorLog::ZEDEAppleErrorLog() {
    // Every instance starts with the type "appleError".
    type = "appleError";
}

void ZEDEAppleErrorLog::writeMembers(ZEDEJsonMembers& members) const {
    ZEDEAbstractErrorLog::writeMembers(members);
    // architectureVariantId is written when present but is not required by isValid.
    ZEDEPutNumber(members, "primaryArchitectureId", primaryArchitectureId);
    ZEDEPutNumber(members, "architectureVariantId", architectureVariantId);
    ZEDEPutString(members, "applicationPath", applicationPath);
    ZEDEPutString(members, "osExceptionType", osExceptionType);
    ZEDEPutString(members, "osExceptionCode", osExceptionCode);
    ZEDEPutString(members, "osExceptionAddress", osExceptionAddress);
    ZEDEPutString(members, "exceptionType", exceptionType);
    ZEDEPutString(members, "exceptionReason", exceptionReason);
    ZEDEPutString(members, "selectorRegisterValue", selectorRegisterValue);
    // threads and binaries are written as lists of JSON objects.
    ZEDEPutObjectList(members, "threads", threads);
    ZEDEPutObjectList(members, "binaries", binaries);
    if (registers) {
        // registers goes in as a nested JSON value, and only when the dictionary is present.
        members.putJson("registers", *registers);
    }
    ZEDEPutObject(members, "exception", exception);
}

bool ZEDEAppleErrorLog::isValid() const {
    if (!ZEDEAbstractErrorLog::isValid()) {
        return false;
    }
    // The fields are checked in this order and only the first missing one is logged. For example,
    // if both applicationPath and osExceptionCode are absent, "applicationPath" is reported. The
    // exception type and reason, the selector value, threads, binaries, registers and exception
    // are not required.
    const char* missing = !primaryArchitectureId ? "primaryArchitectureId"
                          : !applicationPath     ? "applicationPath"
                          : !osExceptionType     ? "osExceptionType"
                          : !osExceptionCode     ? "osExceptionCode"
                          : !osExceptionAddress  ? "osExceptionAddress"
                                                 : nullptr;
    if (missing != nullptr) {
        ZEDELogInvalidField(className(), missing);
        return false;
    }
    return true;
}

bool ZEDEAppleErrorLog::isEqual(const ZEDECoding& other) const {
    // An object that is not a ZEDEAppleErrorLog answers false. Object lists and the nested
    // exception are compared with ZEDEObjectListsEqual and ZEDEObjectsEqual rather than with `==`.
    const auto* log = dynamic_cast<const ZEDEAppleErrorLog*>(&other);
    return log && ZEDEAbstractErrorLog::isEqual(other) &&
           primaryArchitectureId == log->primaryArchitectureId &&
           architectureVariantId == log->architectureVariantId && applicationPath == log->applicationPath &&
           osExceptionType == log->osExceptionType && osExceptionCode == log->osExceptionCode &&
           osExceptionAddress == log->osExceptionAddress && exceptionType == log->exceptionType &&
           exceptionReason == log->exceptionReason && selectorRegisterValue == log->selectorRegisterValue &&
           ZEDEObjectListsEqual(threads, log->threads) && ZEDEObjectListsEqual(binaries, log->binaries) &&
           registers == log->registers && ZEDEObjectsEqual(exception, log->exception);
}

void ZEDEAppleErrorLog::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEAbstractErrorLog::encodeWithCoder(coder);
    ZEDEEncodeNumber(coder, "primaryArchitectureId", primaryArchitectureId);
    ZEDEEncodeNumber(coder, "architectureVariantId", architectureVariantId);
    coder.encodeString("applicationPath", applicationPath);
    coder.encodeString("osExceptionType", osExceptionType);
    coder.encodeString("osExceptionCode", osExceptionCode);
    coder.encodeString("osExceptionAddress", osExceptionAddress);
    coder.encodeString("exceptionType", exceptionType);
    coder.encodeString("exceptionReason", exceptionReason);
    coder.encodeString("selectorRegisterValue", selectorRegisterValue);
    ZEDEEncodeObjectList(coder, "threads", threads);
    ZEDEEncodeObjectList(coder, "binaries", binaries);
    // registers is encoded as a string dictionary, matching decodeStringDictionary in
    // initWithCoder.
    coder.encodeStringDictionary("registers", registers);
    coder.encodeObject("exception", exception);
}

void ZEDEAppleErrorLog::initWithCoder(ZEDEDecoder& coder) {
    ZEDEAbstractErrorLog::initWithCoder(coder);
    primaryArchitectureId = ZEDEDecodeNumber(coder, "primaryArchitectureId");
    architectureVariantId = ZEDEDecodeNumber(coder, "architectureVariantId");
    applicationPath = coder.decodeString("applicationPath");
    osExceptionType = coder.decodeString("osExceptionType");
    osExceptionCode = coder.decodeString("osExceptionCode");
    osExceptionAddress = coder.decodeString("osExceptionAddress");
    exceptionType = coder.decodeString("exceptionType");
    exceptionReason = coder.decodeString("exceptionReason");
    selectorRegisterValue = coder.decodeString("selectorRegisterValue");
    // The element types are named at decode time: threads as ZEDEThread, binaries as ZEDEBinary
    // and exception as ZEDEException.
    threads = ZEDEDecodeObjectList<ZEDEThread>(coder, "threads");
    binaries = ZEDEDecodeObjectList<ZEDEBinary>(coder, "binaries");
    registers = coder.decodeStringDictionary("registers");
    exception = coder.decodeObject<ZEDEException>("exception");
}

}  // namespace zedezedid
