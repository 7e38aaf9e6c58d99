#include "ZedEzedidCrashes/Internals/Model/ZEDEException.h"

namespace zedezedid {

// Gives ZEDEException its JSON, validity, equality and archive forms. All four walk the same six
// fields, and the two lists recurse through the nested stack frames and inner exceptions. JSON and
// archive use the same keys, so a stored exception reads back under the names it was written with.
ZEDEJson ZEDEException::serializeToDictionary() const {
    ZEDEJson json = ZEDEJson::object();
    ZEDEPutString(json, "type", type);
    ZEDEPutString(json, "message", message);
    ZEDEPutString(json, "stackTrace", stackTrace);
    ZEDEPutString(json, "wrapperSdkName", wrapperSdkName);
    ZEDEPutObjectList(json, "frames", frames);
    ZEDEPutObjectList(json, "innerExceptions", innerExceptions);
    return json;
}

bool ZEDEException::isValid() const {
    if (!type) {
        ZEDELogInvalidField(kClassName, "type");
        return false;
    }
    // An absent list and an empty list both fail; type is checked first, so an exception missing
    // both logs only "type".
    if (!frames || frames->empty()) {
        ZEDELogInvalidField(kClassName, "frames");
        return false;
    }
    return true;
}

bool ZEDEException::isEqual(const ZEDECoding& other) const {
    const auto* exception = dynamic_cast<const ZEDEException*>(&other);
    // Inner exceptions compare recursively through ZEDEObjectListsEqual, where an absent list and
    // an empty one are unequal.
    return exception && type == exception->type && wrapperSdkName == exception->wrapperSdkName &&
           message == exception->message && ZEDEObjectListsEqual(frames, exception->frames) &&
           ZEDEObjectListsEqual(innerExceptions, exception->innerExceptions) &&
           stackTrace == exception->stackTrace;
}

void ZEDEException::encodeWithCoder(ZEDECoder& coder) const {
    coder.encodeString("type", type);
    coder.encodeString("message", message);
    coder.encodeString("stackTrace", stackTrace);
    coder.encodeString("wrapperSdkName", wrapperSdkName);
    ZEDEEncodeObjectList(coder, "frames", frames);
    ZEDEEncodeObjectList(coder, "innerExceptions", innerExceptions);
}

void ZEDEException::initWithCoder(ZEDEDecoder& coder) {
    type = coder.decodeString("type");
    message = coder.decodeString("message");
    stackTrace = coder.decodeString("stackTrace");
    wrapperSdkName = coder.decodeString("wrapperSdkName");
    // An element that does not decode as the requested type makes the whole list absent and fails
    // the read (see ZEDEDecodeObjectList).
    frames = ZEDEDecodeObjectList<ZEDEStackFrame>(coder, "frames");
    innerExceptions = ZEDEDecodeObjectList<ZEDEException>(coder, "innerExceptions");
}

}  // namespace zedezedid
