/*
 * Builds, validates, serialises and archives error attachment logs. The factories create a log
 * with a fresh attachment id, then copy in the data, file name and content type; text becomes its
 * bytes with "text/plain". The JSON, equality, encode and decode paths each run the base log's
 * step first. Each then handles the five attachment fields under matching keys, with attachmentId
 * written as "id".
 */
#include "ZedEzedidCrashes/Model/ZEDEErrorAttachmentLog.h"

#include "Platform/Foundation/Base64.h"
#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"

namespace zedezedid {

ZEDEErrorAttachmentLog::ZEDEErrorAttachmentLog() : attachmentId(ZEDEMakeUuidString()) {
    type = "errorAttachment";
}

std::shared_ptr<ZEDEErrorAttachmentLog> ZEDEErrorAttachmentLog::attachmentWithText(
    const std::optional<std::string>& text, const std::optional<std::string>& filename) {
    std::optional<Data> bytes;
    if (text) {
        // The string's bytes as they stand; an absent text leaves data empty, which isValid later
        // rejects.
        bytes = Data(text->begin(), text->end());
    }
    // Text always gets this content type; binary attachments keep whatever type the caller gives,
    // which may be absent.
    return attachmentWithBinary(bytes, filename, "text/plain");
}

std::shared_ptr<ZEDEErrorAttachmentLog> ZEDEErrorAttachmentLog::attachmentWithBinary(
    const std::optional<Data>& data, const std::optional<std::string>& filename,
    const std::optional<std::string>& contentType) {
    auto attachment = std::make_shared<ZEDEErrorAttachmentLog>();
    attachment->data = data;
    attachment->filename = filename;
    attachment->contentType = contentType;
    return attachment;
}

void ZEDEErrorAttachmentLog::writeMembers(ZEDEJsonMembers& members) const {
    ZEDEAbstractLog::writeMembers(members);
    ZEDEPutString(members, "id", attachmentId);
    ZEDEPutString(members, "errorId", errorId);
    ZEDEPutString(members, "contentType", contentType);
    ZEDEPutString(members, "fileName", filename);
    if (data) {
        // Only the data needs converting for JSON: bytes become Base64 text here, while archives
        // store them through ZEDEEncodeData.
        members.putString("data", platform::Base64::encode(*data));
    }
}

bool ZEDEErrorAttachmentLog::isValid() const {
    if (!ZEDEAbstractLog::isValid()) {
        return false;
    }
    // Only the first absent field in this order is logged; for example, with errorId and data both
    // missing, only "errorId" is reported.
    const char* missing = !errorId        ? "errorId"
                          : !attachmentId ? "attachmentId"
                          : !data         ? "data"
                          : !contentType  ? "contentType"
                                          : nullptr;
    if (missing != nullptr) {
        ZEDELogInvalidField(kClassName, missing);
        return false;
    }
    return true;
}

bool ZEDEErrorAttachmentLog::isEqual(const ZEDECoding& other) const {
    // An object of another class fails the cast and compares unequal before the base comparison
    // runs.
    const auto* log = dynamic_cast<const ZEDEErrorAttachmentLog*>(&other);
    return log && ZEDEAbstractLog::isEqual(other) && attachmentId == log->attachmentId &&
           errorId == log->errorId && contentType == log->contentType && filename == log->filename &&
           data == log->data;
}

void ZEDEErrorAttachmentLog::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEAbstractLog::encodeWithCoder(coder);
    coder.encodeString("id", attachmentId);
    coder.encodeString("errorId", errorId);
    coder.encodeString("contentType", contentType);
    coder.encodeString("fileName", filename);
    ZEDEEncodeData(coder, "data", data);
}

void ZEDEErrorAttachmentLog::initWithCoder(ZEDEDecoder& coder) {
    ZEDEAbstractLog::initWithCoder(coder);
    attachmentId = coder.decodeString("id");
    errorId = coder.decodeString("errorId");
    contentType = coder.decodeString("contentType");
    filename = coder.decodeString("fileName");
    data = ZEDEDecodeData(coder, "data");
}

}  // namespace zedezedid
