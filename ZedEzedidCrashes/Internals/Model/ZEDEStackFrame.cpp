/*
 * Gives ZEDEStackFrame its JSON, equality and archive forms, all over the same six optional fields
 * and in the same order; absent fields are left out of JSON and archive alike.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEStackFrame.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"

namespace zedezedid {

ZEDEJson ZEDEStackFrame::serializeToDictionary() const {
    ZEDEJson json = ZEDEJson::object();
    ZEDEPutString(json, "address", address);
    ZEDEPutString(json, "code", code);
    // frameClassName goes out under "className", and initWithCoder reads the same key, so renaming
    // one side breaks the round trip.
    ZEDEPutString(json, "className", frameClassName);
    ZEDEPutString(json, "methodName", methodName);
    ZEDEPutNumber(json, "lineNumber", lineNumber);
    ZEDEPutString(json, "fileName", fileName);
    return json;
}

// All six fields must match, absent only matching absent; a frame differing only in lineNumber is
// unequal.
bool ZEDEStackFrame::isEqual(const ZEDECoding& other) const {
    const auto* frame = dynamic_cast<const ZEDEStackFrame*>(&other);
    return frame && address == frame->address && code == frame->code &&
           frameClassName == frame->frameClassName && methodName == frame->methodName &&
           lineNumber == frame->lineNumber && fileName == frame->fileName;
}

void ZEDEStackFrame::encodeWithCoder(ZEDECoder& coder) const {
    coder.encodeString("address", address);
    coder.encodeString("code", code);
    coder.encodeString("className", frameClassName);
    coder.encodeString("methodName", methodName);
    ZEDEEncodeNumber(coder, "lineNumber", lineNumber);
    coder.encodeString("fileName", fileName);
}

void ZEDEStackFrame::initWithCoder(ZEDEDecoder& coder) {
    address = coder.decodeString("address");
    code = coder.decodeString("code");
    frameClassName = coder.decodeString("className");
    methodName = coder.decodeString("methodName");
    // ZEDEDecodeNumber keeps a missing lineNumber absent rather than giving it a number.
    lineNumber = ZEDEDecodeNumber(coder, "lineNumber");
    fileName = coder.decodeString("fileName");
}

}  // namespace zedezedid
