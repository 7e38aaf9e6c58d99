#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"

namespace zedezedid {

// One file the application attaches to an error, sent as a log of its own
// (type "errorAttachment") that ingestion joins to the error by errorId.
// JSON after the base log's, each when present: "id", "errorId",
// "contentType", "fileName", "data" (standard Base64 on one line). The file
// name travels as "fileName" in archives too.
class ZEDEErrorAttachmentLog : public ZEDEAbstractLog {
public:
    static constexpr const char kClassName[] = "ZEDEErrorAttachmentLog";

    // A fresh attachment id (upper-case UUID text) and the type.
    ZEDEErrorAttachmentLog();

    // The text's UTF-8 bytes as "text/plain"; no data for an absent text.
    static std::shared_ptr<ZEDEErrorAttachmentLog> attachmentWithText(
        const std::optional<std::string>& text, const std::optional<std::string>& filename);
    static std::shared_ptr<ZEDEErrorAttachmentLog> attachmentWithBinary(
        const std::optional<Data>& data, const std::optional<std::string>& filename,
        const std::optional<std::string>& contentType);

    std::optional<std::string> attachmentId;
    // Set by the crash service before sending.
    std::optional<std::string> errorId;
    std::optional<std::string> contentType;
    std::optional<std::string> filename;
    std::optional<Data> data;

    const char* className() const override { return kClassName; }
    // The base log's checks, then errorId, attachmentId, data and contentType
    // present (empty counts as present).
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
