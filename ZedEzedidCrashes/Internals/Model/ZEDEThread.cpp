/*
 * Gives ZEDEThread its JSON, validity, equality and archive forms; the frames and the exception
 * are handed to the stack frame and exception models, one object per element.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEThread.h"

namespace zedezedid {

ZEDEJson ZEDEThread::serializeToDictionary() const {
    ZEDEJson json = ZEDEJson::object();
    // threadId is written as "id", and initWithCoder reads the same key.
    ZEDEPutNumber(json, "id", threadId);
    ZEDEPutString(json, "name", name);
    ZEDEPutObjectList(json, "frames", frames);
    ZEDEPutObject(json, "exception", exception);
    return json;
}

bool ZEDEThread::isValid() const {
    if (!threadId) {
        ZEDELogInvalidField(kClassName, "threadId");
        return false;
    }
    // A default-constructed thread has an empty list, so it fails here until a frame is added.
    if (!frames || frames->empty()) {
        ZEDELogInvalidField(kClassName, "frames");
        return false;
    }
    return true;
}

bool ZEDEThread::isEqual(const ZEDECoding& other) const {
    const auto* thread = dynamic_cast<const ZEDEThread*>(&other);
    return thread && threadId == thread->threadId && name == thread->name &&
           ZEDEObjectListsEqual(frames, thread->frames) && ZEDEObjectsEqual(exception, thread->exception);
}

void ZEDEThread::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEEncodeNumber(coder, "id", threadId);
    coder.encodeString("name", name);
    ZEDEEncodeObjectList(coder, "frames", frames);
    coder.encodeObject("exception", exception);
}

void ZEDEThread::initWithCoder(ZEDEDecoder& coder) {
    threadId = ZEDEDecodeNumber(coder, "id");
    name = coder.decodeString("name");
    // A thread archived without frames decodes with frames absent, not the empty list the
    // constructor gives.
    frames = ZEDEDecodeObjectList<ZEDEStackFrame>(coder, "frames");
    exception = coder.decodeObject<ZEDEException>("exception");
}

}  // namespace zedezedid
