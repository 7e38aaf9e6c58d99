#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEWeakTable.h"
#include "ZedEzedid/Internals/Util/ZEDEError.h"

namespace zedezedid {

class ZEDEIngestionProtocol;
class ZEDELogContainer;
class ZEDEStorage;
struct ZEDEHttpResponse;

// Saves posted to a group's log queue and not started yet, counted across the
// group's units: while one is still to come, a save leaves the store's
// transaction open for it.
using ZEDEQueuedSaves = std::atomic<std::size_t>;

// The pipeline of one log group. Logs are checked on the enqueuing thread,
// then stored on the group's serial queue; batches are read back from the
// store and handed to the ingestion when enough logs arrived (3 s units) or
// when the flush timer fires. The logs an earlier run left count as arrived
// when the unit is made, so they wait for no new log. Consecutive saves share
// one commit, and a log is answered (delegates, completion) only once its
// commit is done; any other work of the unit on the queue first commits the
// saves queued before it. Every piece of state below is touched on that queue
// only. Made by the channel group; owned by a shared_ptr.
class ZEDEChannelUnitDefault : public ZEDEChannelUnitProtocol,
                               public std::enable_shared_from_this<ZEDEChannelUnitDefault> {
public:
    // Prefix of the settings key that keeps when the pending flush began.
    static constexpr const char kStartTimerKeyPrefix[] = "ChannelStartTimer";

    ZEDEChannelUnitDefault(std::shared_ptr<ZEDEIngestionProtocol> ingestion,
                           std::shared_ptr<ZEDEStorage> storage, ZEDEChannelUnitConfiguration configuration,
                           std::shared_ptr<platform::Queue> logsDispatchQueue,
                           std::shared_ptr<ZEDEQueuedSaves> queuedSaves);
    ~ZEDEChannelUnitDefault() override;
    ZEDEChannelUnitDefault(const ZEDEChannelUnitDefault&) = delete;
    ZEDEChannelUnitDefault& operator=(const ZEDEChannelUnitDefault&) = delete;

    const ZEDEChannelUnitConfiguration& configuration() const override { return configuration_; }
    const std::shared_ptr<platform::Queue>& logsDispatchQueue() const { return logsDispatchQueue_; }
    const std::shared_ptr<ZEDEIngestionProtocol>& ingestion() const { return ingestion_; }

    void addDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) override;
    void removeDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) override;
    void enqueueItem(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags) override;
    void enqueueItem(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags,
                     ZEDEEnqueueCompletion completion) override;
    void setEnabled(bool isEnabled, bool deleteData) override;
    void pauseWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) override;
    void resumeWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) override;
    void pauseSendingLogsWithToken(const std::string& token) override;
    void resumeSendingLogsWithToken(const std::string& token) override;
    // Fails every stored log of the group, and the batches in flight, with `error`.
    void deleteAllLogsWithError(const ZEDEError& error);

    // Called on the log queue. countStoredLogs, once when the unit is made,
    // takes the group's logs an earlier run left in the store as pending:
    // full batches go at once (3 s units), the rest one flush interval later.
    void countStoredLogs();
    void checkPendingLogs();
    void flushQueue();
    void sendLogContainer(const std::shared_ptr<ZEDELogContainer>& container);
    void setEnabledSync(bool isEnabled, bool deleteData);
    void pauseWithIdentifyingObjectSync(const std::shared_ptr<void>& identifyingObject);
    void resumeWithIdentifyingObjectSync(const std::shared_ptr<void>& identifyingObject);
    void deleteAllLogsWithErrorSync(const ZEDEError& error);
    // Seconds until the pending logs are due; 0 when overdue. Longer intervals
    // keep their start in the settings, so they count across launches.
    std::uint64_t resolveFlushInterval();
    void startTimer(std::uint64_t seconds);
    void resetTimer();
    std::string oldestPendingLogTimestampKey() const;
    void notifyFailureBeforeSendingForItem(const std::shared_ptr<ZEDEAbstractLog>& log,
                                           const ZEDEError& error);

    // State, read on the log queue.
    bool isEnabled() const { return enabled_; }
    bool isPaused() const { return paused_; }
    bool discardLogs() const { return discardLogs_; }
    std::uint64_t itemsCount() const { return itemsCount_; }
    const std::vector<std::string>& pendingBatchIds() const { return pendingBatchIds_; }
    bool pendingBatchQueueFull() const { return pendingBatchQueueFull_; }
    bool availableBatchFromStorage() const { return availableBatchFromStorage_; }

private:
    // Stores the log; delegates and `completion` hear of it once its commit is done.
    void enqueueOnQueue(const std::shared_ptr<ZEDEAbstractLog>& log, std::string internalId,
                        std::uint64_t flags, ZEDEEnqueueCompletion completion);
    // Posts `work` to the log queue to run once the saves pending in the
    // store are committed and answered.
    void asyncAfterPendingSaves(platform::Work work);
    void handleAnswer(const std::shared_ptr<ZEDELogContainer>& container,
                      const std::optional<std::string>& batchId,
                      const std::optional<ZEDEHttpResponse>& response, const std::optional<ZEDEError>& error);
    void notifyDidCompleteEnqueueing(const std::shared_ptr<ZEDEAbstractLog>& log,
                                     const std::string& internalId);
    // Whether enough logs wait to send a batch at once, which only units of
    // the default interval do.
    bool hasFullBatch() const;

    const ZEDEChannelUnitConfiguration configuration_;
    const std::shared_ptr<platform::Queue> logsDispatchQueue_;
    const std::shared_ptr<ZEDEQueuedSaves> queuedSaves_;
    const std::shared_ptr<ZEDEIngestionProtocol> ingestion_;
    const std::shared_ptr<ZEDEStorage> storage_;
    ZEDEWeakTable<ZEDEChannelDelegate> delegates_;

    std::shared_ptr<platform::TimerSource> timerSource_;
    std::uint64_t itemsCount_ = 0;
    std::vector<std::string> pendingBatchIds_;
    bool availableBatchFromStorage_ = false;
    bool pendingBatchQueueFull_ = false;
    bool enabled_ = true;
    bool paused_ = false;
    bool discardLogs_ = false;
    ZEDEWeakTable<void> pausedIdentifyingObjects_;
    std::set<std::string> pausedTargetKeys_;
};

}  // namespace zedezedid
