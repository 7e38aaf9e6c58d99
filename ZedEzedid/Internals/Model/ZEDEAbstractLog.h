#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"
#include "ZedEzedid/Model/ZEDEDevice.h"

namespace zedezedid {

class ZEDECommonSchemaLog;

// The base of every telemetry log: what it is, when it was made, in which
// session, for which user, and on which device.
//
// JSON: "type", "timestamp" (ISO 8601 UTC), "sid", "distributionGroupId",
// "userId", "device", each when present. `tag` and the target tokens are
// neither written nor archived. Logs are made on one thread and then handed
// to the channel's queue; only the target tokens are guarded by a lock.
class ZEDEAbstractLog : public ZEDEJsonObjectModel {
public:
    static constexpr const char kClassName[] = "ZEDEAbstractLog";

    ZEDEAbstractLog() = default;
    ZEDEAbstractLog(const ZEDEAbstractLog&) = delete;
    ZEDEAbstractLog& operator=(const ZEDEAbstractLog&) = delete;

    std::optional<std::string> type;
    std::optional<Date> timestamp;
    std::optional<std::string> sid;
    std::optional<std::string> distributionGroupId;
    std::optional<std::string> userId;
    std::shared_ptr<ZEDEDevice> device;
    // The object on whose behalf the log was made; compared by identity.
    std::shared_ptr<void> tag;

    // The Dev Ozederiro targets the log also goes to.
    std::optional<std::set<std::string>> transmissionTargetTokens() const;
    void setTransmissionTargetTokens(std::optional<std::set<std::string>> tokens);
    void addTransmissionTargetToken(const std::string& token);

    const char* className() const override { return kClassName; }
    // The JSON text of serializeToDictionary, compact or indented.
    std::optional<std::string> serializeLogWithPrettyPrinting(bool prettyPrint) const;
    // Requires type, timestamp and a valid device, in that order.
    bool isValid() const override;
    // Another log with equal tag, type, timestamp, sid, distributionGroupId,
    // userId and device; the target tokens take no part.
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

    // One Common Schema log per target token (in the set's order); nothing
    // when there are no tokens.
    std::optional<std::vector<std::shared_ptr<ZEDECommonSchemaLog>>> toCommonSchemaLogsWithFlags(
        std::int64_t flags) const;
    // The Common Schema form of this log for one target. Subclasses that carry
    // more (events) call this and complete the result.
    virtual std::shared_ptr<ZEDECommonSchemaLog> toCommonSchemaLogForTargetToken(const std::string& token,
                                                                                 std::int64_t flags) const;

    // "Version <version>", with " (Build <build>)" when there is a build
    // ("(Build <build>)" alone without a version); nothing when neither is given.
    static std::optional<std::string> combineOsVersion(const std::optional<std::string>& version,
                                                       const std::optional<std::string>& build);
    // "<name>-<version>" when both are present and not empty.
    static std::optional<std::string> combineSDKLibVer(const std::optional<std::string>& name,
                                                       const std::optional<std::string>& version);
    // Minutes east of UTC as "+hh:mm" / "-hh:mm".
    static std::string convertTimeZoneOffsetToISO8601(std::int64_t minutes);

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;

private:
    mutable std::mutex tokensMutex_;
    std::optional<std::set<std::string>> transmissionTargetTokens_;
};

}  // namespace zedezedid
