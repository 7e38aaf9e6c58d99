#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSEpochAndSeq.h"

namespace zedezedid {

class ZEDECommonSchemaLog;
class ZEDEDevOzederiroIngestion;
class ZEDEHttpClientProtocol;

// Sends logs that carry target tokens, and Common Schema logs, to the Dev
// Ozederiro endpoint instead of the logs endpoint, without the services
// knowing. Registered on the channel group, it gives every ordinary group G a
// twin unit "G/one" that sends through the Dev Ozederiro ingestion; converts
// each log with target tokens into one Common Schema log per token on the
// twin and keeps the original out of G; checks Common Schema log names;
// numbers Common Schema logs per instrumentation key; and mirrors enabling,
// disabling, pausing and resuming from each unit to its twin.
//
// Safe from any thread: logs are prepared on every enqueuing thread, so both
// dictionaries are guarded by one lock, which is never held while a unit or
// the group is called (they call back in here).
class ZEDEDevOzederiroChannelDelegate : public ZEDEChannelDelegate {
public:
    static constexpr const char kDevOzederiroGroupIdSuffix[] = "/one";
    // A letter or digit, then 3 to 99 letters, digits, underscores, or dots
    // neither doubled nor last.
    static constexpr const char kLogNamePattern[] = "^[a-zA-Z0-9]((\\.(?!(\\.|$)))|[_a-zA-Z0-9]){3,99}$";

    // `installId` is stamped into every Common Schema log. Without a base URL
    // the ingestion has no endpoint until setLogUrl: logs wait in the store.
    ZEDEDevOzederiroChannelDelegate(std::shared_ptr<ZEDEHttpClientProtocol> httpClient, std::string installId,
                                    const std::optional<std::string>& baseUrl);

    // Moves the ingestion to another base URL (https, or http to a loopback address).
    void setLogUrl(const std::string& logUrl);
    const std::shared_ptr<ZEDEDevOzederiroIngestion>& devOzederiroIngestion() const { return ingestion_; }
    // The base URL given at creation; setLogUrl does not change it.
    const std::string& baseUrl() const { return baseUrl_; }
    // The twin of an ordinary group, once the group has one.
    std::shared_ptr<ZEDEChannelUnitProtocol> devOzederiroChannelForGroupId(const std::string& groupId);

    static bool isDevOzederiroGroup(const std::string& groupId);
    // A log with at least one target token that is not already in Common Schema form.
    static bool shouldSendLogToDevOzederiro(const ZEDEAbstractLog& log);
    static bool validateLog(const ZEDECommonSchemaLog& log);
    // Whether the whole name matches kLogNamePattern; an Error line when not.
    static bool validateLogName(const std::optional<std::string>& name);

    void channelGroupDidAddChannelUnit(ZEDEChannelGroupProtocol& group,
                                       const std::shared_ptr<ZEDEChannelUnitProtocol>& unit) override;
    // Gives a Common Schema log its key's epoch, the next sequence number and the install id.
    void channelPrepareLog(ZEDEChannelProtocol& channel,
                           const std::shared_ptr<ZEDEAbstractLog>& log) override;
    // Enqueues the log's Common Schema form on the twin of the reporting unit.
    void channelDidPrepareLog(ZEDEChannelProtocol& channel, const std::shared_ptr<ZEDEAbstractLog>& log,
                              const std::string& internalId, std::uint64_t flags) override;
    bool channelUnitShouldFilterLog(ZEDEChannelUnitProtocol& unit,
                                    const std::shared_ptr<ZEDEAbstractLog>& log) override;
    // A unit's state goes to its twin; the whole group disabled with deletion
    // restarts every sequence under a new epoch.
    void channelDidSetEnabled(ZEDEChannelProtocol& channel, bool isEnabled, bool deleteData) override;
    void channelDidPauseWithIdentifyingObject(ZEDEChannelProtocol& channel,
                                              const std::shared_ptr<void>& identifyingObject) override;
    void channelDidResumeWithIdentifyingObject(ZEDEChannelProtocol& channel,
                                               const std::shared_ptr<void>& identifyingObject) override;

private:
    // The twin of the unit reporting as `channel`; null for a twin, the group
    // or a group without one.
    std::shared_ptr<ZEDEChannelUnitProtocol> twinOf(ZEDEChannelProtocol& channel);

    const std::string installId_;
    const std::string baseUrl_;
    const std::shared_ptr<ZEDEDevOzederiroIngestion> ingestion_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<ZEDEChannelUnitProtocol>> devOzederiroChannels_;
    std::map<std::string, ZEDECSEpochAndSeq> epochsAndSeqsByIKey_;
};

}  // namespace zedezedid
