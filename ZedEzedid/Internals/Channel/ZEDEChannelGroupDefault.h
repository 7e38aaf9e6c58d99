#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEWeakTable.h"

namespace zedezedid {

class ZEDEHttpClientProtocol;
class ZEDEIngestionProtocol;
class ZEDEStorage;
class ZEDEZedEzedidIngestion;

// Owns the one serial queue of all log work, the default ingestion, the log
// store and the units (one per log group). It is the first delegate of every
// unit it makes and relays their calls to its own delegates. Owned by a
// shared_ptr: make it with create().
class ZEDEChannelGroupDefault : public ZEDEChannelGroupProtocol,
                                public ZEDEChannelDelegate,
                                public std::enable_shared_from_this<ZEDEChannelGroupDefault> {
public:
    static constexpr const char kLogsDispatchQueueLabel[] =
        "org.scrivloom.Scrivloom.ZedEzedid.ChannelGroupQueue";

    // A group sending through `ingestion` and keeping logs in `storage`, or
    // in a new log store ("Logs.sqlite") when none is given. With no
    // ingestion, units made without their own drop every log, as they do
    // while an ingestion is not ready to send.
    static std::shared_ptr<ZEDEChannelGroupDefault> create(std::shared_ptr<ZEDEIngestionProtocol> ingestion,
                                                           std::shared_ptr<ZEDEStorage> storage = nullptr);
    // The group the client runs: a new logs-endpoint ingestion over
    // `httpClient` for `installId` (upper-case UUID text), and a new log
    // store. Without `logUrl` (or with one the ingestion refuses) logs are
    // stored and wait, unsent, until a URL is set.
    static std::shared_ptr<ZEDEChannelGroupDefault> create(std::shared_ptr<ZEDEHttpClientProtocol> httpClient,
                                                           const std::string& installId,
                                                           const std::optional<std::string>& logUrl);
    ~ZEDEChannelGroupDefault() override;
    ZEDEChannelGroupDefault(const ZEDEChannelGroupDefault&) = delete;
    ZEDEChannelGroupDefault& operator=(const ZEDEChannelGroupDefault&) = delete;

    const std::shared_ptr<ZEDEIngestionProtocol>& ingestion() const { return ingestion_; }
    const std::shared_ptr<ZEDEStorage>& storage() const { return storage_; }
    const std::shared_ptr<platform::Queue>& logsDispatchQueue() const { return logsDispatchQueue_; }
    std::vector<std::shared_ptr<ZEDEChannelUnitDefault>> channels() const;

    // The base URL and the app secret of the group's own ingestion, when that
    // is the logs endpoint's; nothing for any other ingestion.
    std::optional<std::string> logUrl() const;
    void setLogUrl(const std::string& logUrl);
    std::optional<std::string> appSecret() const;
    void setAppSecret(const std::optional<std::string>& appSecret);

    std::shared_ptr<ZEDEChannelUnitProtocol> addChannelUnitWithConfiguration(
        const ZEDEChannelUnitConfiguration& configuration,
        const std::shared_ptr<ZEDEIngestionProtocol>& ingestion = nullptr) override;
    std::shared_ptr<ZEDEChannelUnitProtocol> channelUnitForGroupId(const std::string& groupId) override;
    void setMaxStorageSize(std::int64_t sizeInBytes, std::function<void(bool)> completionHandler) override;

    void addDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) override;
    void removeDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) override;
    void setEnabled(bool isEnabled, bool deleteData) override;
    // Pausing also switches the ingestion off, and any resume switches it on
    // again, whatever other objects still pause the units.
    void pauseWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) override;
    void resumeWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) override;

    // What the units report, passed on to the group's delegates.
    void channelPrepareLog(ZEDEChannelProtocol& channel,
                           const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelDidPrepareLog(ZEDEChannelProtocol& channel, const std::shared_ptr<ZEDEAbstractLog>& log,
                              const std::string& internalId, std::uint64_t flags) override;
    void channelDidCompleteEnqueueingLog(ZEDEChannelProtocol& channel,
                                         const std::shared_ptr<ZEDEAbstractLog>& log,
                                         const std::string& internalId) override;
    // True at the first delegate that says so; the rest are not asked.
    bool channelUnitShouldFilterLog(ZEDEChannelUnitProtocol& unit,
                                    const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelWillSendLog(ZEDEChannelProtocol& channel,
                            const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelDidSucceedSendingLog(ZEDEChannelProtocol& channel,
                                     const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelDidFailSendingLog(ZEDEChannelProtocol& channel, const std::shared_ptr<ZEDEAbstractLog>& log,
                                  const std::optional<ZEDEError>& error) override;
    void channelDidSetEnabled(ZEDEChannelProtocol& channel, bool isEnabled, bool deleteData) override;
    void channelDidPauseWithIdentifyingObject(ZEDEChannelProtocol& channel,
                                              const std::shared_ptr<void>& identifyingObject) override;
    void channelDidResumeWithIdentifyingObject(ZEDEChannelProtocol& channel,
                                               const std::shared_ptr<void>& identifyingObject) override;

private:
    ZEDEChannelGroupDefault(std::shared_ptr<ZEDEIngestionProtocol> ingestion,
                            std::shared_ptr<ZEDEStorage> storage);

    std::shared_ptr<ZEDEZedEzedidIngestion> zedEzedidIngestion() const;

    template <typename Call>
    void relay(const Call& call) {
        for (const auto& delegate : delegates_.snapshot()) {
            call(*delegate);
        }
    }

    const std::shared_ptr<ZEDEIngestionProtocol> ingestion_;
    const std::shared_ptr<ZEDEStorage> storage_;
    const std::shared_ptr<platform::Queue> logsDispatchQueue_;
    // Shared by the units, whose saves share the store's transactions.
    const std::shared_ptr<ZEDEQueuedSaves> queuedSaves_ = std::make_shared<ZEDEQueuedSaves>(0);
    ZEDEWeakTable<ZEDEChannelDelegate> delegates_;
    // Not held while delegates are told of a new unit: they may add one.
    mutable std::mutex channelsMutex_;
    std::vector<std::shared_ptr<ZEDEChannelUnitDefault>> channels_;
};

}  // namespace zedezedid
