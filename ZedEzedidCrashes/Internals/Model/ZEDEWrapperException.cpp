/*
 * Stores an exception model saved by a wrapper layer together with its process id and byte data,
 * as JSON or as an archive.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEWrapperException.h"

#include "Platform/Foundation/Base64.h"

namespace zedezedid {

ZEDEJson ZEDEWrapperException::serializeToDictionary() const {
    ZEDEJson json = ZEDEJson::object();
    ZEDEPutObject(json, "modelException", modelException);
    ZEDEPutNumber(json, "processId", processId);
    if (exceptionData) {
        // Bytes go out as Base64 text, the same encoding ZEDEEncodeData uses for the archive, so
        // both forms carry the data as a string.
        json["exceptionData"] = platform::Base64::encode(*exceptionData);
    }
    return json;
}

void ZEDEWrapperException::encodeWithCoder(ZEDECoder& coder) const {
    coder.encodeObject("modelException", modelException);
    // Absent data and absent processId write nothing, and decoding gives them back as absent.
    ZEDEEncodeData(coder, "exceptionData", exceptionData);
    ZEDEEncodeNumber(coder, "processId", processId);
}

void ZEDEWrapperException::initWithCoder(ZEDEDecoder& coder) {
    modelException = coder.decodeObject<ZEDEException>("modelException");
    exceptionData = ZEDEDecodeData(coder, "exceptionData");
    processId = ZEDEDecodeNumber(coder, "processId");
}

}  // namespace zedezedid
