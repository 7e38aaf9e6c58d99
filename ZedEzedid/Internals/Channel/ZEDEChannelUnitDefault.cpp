/*
 * Buffers one log group's logs in the store and sends them in batches through an ingestion.
 * enqueueItem runs delegate preparation on the caller's thread, then queues the save on the
 * group's serial logs queue. A stored log raises itemsCount_, and checkPendingLogs then either
 * flushes at once or starts a wall-clock timer whose start persists in user defaults. flushQueue
 * loads batches until the pending-batch limit fills, and handleAnswer deletes confirmed batches
 * and frees slots to flush again. Pause, enable, delete and target-token calls queue their work
 * the same way, after committing pending saves.
 */
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitDefault.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpUtil.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionProtocol.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Storage/ZEDEStorage.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"

namespace zedezedid {
namespace {

// The error given to delegates for logs dropped while the unit discards or deletes its data.
ZEDEError connectionPausedError() {
    return ZEDEError::telemetry(kZEDEConnectionPausedErrorCode, kZEDEConnectionPausedErrorDesc);
}

// The object's address as text, used only in verbose log messages.
std::string describe(const std::shared_ptr<void>& object) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", object.get());
    return text;
}

}  // namespace

// Starts no timer. The queue and the queued-saves counter come from the group and are shared with
// its other units.
ZEDEChannelUnitDefault::ZEDEChannelUnitDefault(std::shared_ptr<ZEDEIngestionProtocol> ingestion,
                                               std::shared_ptr<ZEDEStorage> storage,
                                               ZEDEChannelUnitConfiguration configuration,
                                               std::shared_ptr<platform::Queue> logsDispatchQueue,
                                               std::shared_ptr<ZEDEQueuedSaves> queuedSaves)
    : configuration_(std::move(configuration)),
      logsDispatchQueue_(std::move(logsDispatchQueue)),
      queuedSaves_(std::move(queuedSaves)),
      ingestion_(std::move(ingestion)),
      storage_(std::move(storage)) {}

// Cancels a pending flush timer. Its block holds only a weak pointer, so it would also stop at the
// lock once this unit is gone.
ZEDEChannelUnitDefault::~ZEDEChannelUnitDefault() {
    if (timerSource_) {
        timerSource_->cancel();
    }
}

// Commits the store's open save transaction before the work, so a pause, enable or delete sees
// every log enqueued before it. The storage is captured by value, which keeps it alive for the
// block.
void ZEDEChannelUnitDefault::asyncAfterPendingSaves(platform::Work work) {
    logsDispatchQueue_->async([storage = storage_, work = std::move(work)] {
        storage->commitPendingSaves();
        work();
    });
}

// The table has a lock of its own, so it changes on the caller's thread. Were
// the change queued, a log enqueued right after the group made this unit
// would be prepared before the group was told of it: no session id, no
// conversion for its transmission targets.
void ZEDEChannelUnitDefault::addDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) {
    delegates_.add(delegate);
}

void ZEDEChannelUnitDefault::removeDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) {
    delegates_.remove(delegate);
}

// The same as the three-argument form with no completion.
void ZEDEChannelUnitDefault::enqueueItem(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags) {
    enqueueItem(log, flags, nullptr);
}

void ZEDEChannelUnitDefault::enqueueItem(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags,
                                         ZEDEEnqueueCompletion completion) {
    // Answers false to the caller on every early rejection; a null completion is skipped.
    const auto refuse = [&completion] {
        if (completion) {
            completion(false);
        }
    };
    if (!log) {
        ZEDELogWarning(kZEDELogTag, [] { return std::string("Log is not valid."); });
        refuse();
        return;
    }
    // A missing timestamp and device are filled in before validation, so a log lacking only these
    // still passes.
    if (!log->timestamp) {
        log->timestamp = ZEDEUtility::now();
    }
    if (!log->device) {
        log->device = ZEDEDeviceTracker::sharedInstance()->device();
    }
    if (!log->isValid()) {
        ZEDELogWarning(kZEDELogTag, [] { return std::string("Log is not valid."); });
        refuse();
        return;
    }
    // The internal id ties the prepare and complete-enqueueing callbacks of this one log together
    // for the delegates.
    std::string internalId = ZEDEMakeUuidString();
    // Every delegate prepares the log before any is told it was prepared. Both rounds run on the
    // caller's thread, before the save is queued.
    const auto delegates = delegates_.snapshot();
    for (const auto& delegate : delegates) {
        delegate->channelPrepareLog(*this, log);
    }
    for (const auto& delegate : delegates) {
        delegate->channelDidPrepareLog(*this, log, internalId, flags);
    }
    // Counted before queuing, so a save already on the queue sees this one waiting and leaves the
    // transaction open. Example: three logs enqueued back to back push the counter to 3; the first
    // two blocks see 2 and then 1 and do not commit, and the third sees 0 and commits.
    queuedSaves_->fetch_add(1, std::memory_order_relaxed);
    logsDispatchQueue_->async([self = shared_from_this(), log, internalId = std::move(internalId), flags,
                               completion = std::move(completion)]() mutable {
        self->queuedSaves_->fetch_sub(1, std::memory_order_relaxed);
        self->enqueueOnQueue(log, std::move(internalId), flags, std::move(completion));
        // While more saves wait on the queue the transaction stays open
        // for them; the last one commits it, and only then are the logs
        // answered.
        if (self->queuedSaves_->load(std::memory_order_relaxed) == 0) {
            self->storage_->commitPendingSaves();
        }
    });
}

void ZEDEChannelUnitDefault::enqueueOnQueue(const std::shared_ptr<ZEDEAbstractLog>& log,
                                            std::string internalId, std::uint64_t flags,
                                            ZEDEEnqueueCompletion completion) {
    // Runs with the outcome of the save. Delegates are always told enqueueing completed; a stored
    // log then raises the count and may flush; last, the caller's completion gets the outcome.
    auto answer = [self = shared_from_this(), log, internalId = std::move(internalId),
                   completion = std::move(completion)](bool stored) {
        self->notifyDidCompleteEnqueueing(log, internalId);
        if (stored) {
            ++self->itemsCount_;
            self->checkPendingLogs();
        }
        if (completion) {
            completion(stored);
        }
    };
    const auto delegates = delegates_.snapshot();
    // any_of stops at the first delegate that filters, so later delegates are not asked.
    const bool filtered = std::any_of(delegates.begin(), delegates.end(), [&](const auto& delegate) {
        return delegate->channelUnitShouldFilterLog(*this, log);
    });
    // Only the messages need the type, and they are rarely made.
    const auto type = [&log] { return log->type.value_or(""); };
    if (filtered) {
        ZEDELogDebug(kZEDELogTag,
                     [&] { return "Log of type '" + type() + "' was filtered out by delegate(s)"; });
        answer(false);
        return;
    }
    // A group made without an ingestion gives its units none: nothing could
    // ever send the log, so it is not kept.
    if (!ingestion_ || !ingestion_->isReadyToSend()) {
        ZEDELogDebug(kZEDELogTag, [&] {
            return "Log of type '" + type() +
                   "' was not filtered out by delegate(s) but ingestion is not ready to send it.";
        });
        answer(false);
        return;
    }
    // Set after a disable that deleted data. Such logs are reported to delegates as failed sends,
    // unlike filtered logs or logs refused while the ingestion is not ready.
    if (discardLogs_) {
        ZEDELogWarning(kZEDELogTag, [&] {
            return "Channel " + configuration_.groupId +
                   " disabled in log discarding mode, discard this log.";
        });
        notifyFailureBeforeSendingForItem(log, connectionPausedError());
        answer(false);
        return;
    }
    ZEDELogDebug(kZEDELogTag, [&] {
        return "Saving log, type: " + type() + ", flags: " + std::to_string(static_cast<unsigned>(flags)) +
               ".";
    });
    // The flags are narrowed to their low 32 bits for the store, and answer receives the store's
    // outcome.
    storage_->saveLog(log, configuration_.groupId, static_cast<std::uint32_t>(flags), std::move(answer));
}

void ZEDEChannelUnitDefault::notifyDidCompleteEnqueueing(const std::shared_ptr<ZEDEAbstractLog>& log,
                                                         const std::string& internalId) {
    for (const auto& delegate : delegates_.snapshot()) {
        delegate->channelDidCompleteEnqueueingLog(*this, log, internalId);
    }
}

// The batch-size trigger applies only at the default 3 s interval. Example: with batchSizeLimit
// 50, the 50th stored log flushes at once, while a unit with a 60 s interval waits for its timer
// instead.
bool ZEDEChannelUnitDefault::hasFullBatch() const {
    return configuration_.flushInterval == ZEDEChannelUnitConfiguration::kDefaultFlushInterval &&
           itemsCount_ >= configuration_.batchSizeLimit;
}

// Replaces the in-memory count with the store's count for this group. With no logs stored, or
// while paused, nothing is scheduled.
void ZEDEChannelUnitDefault::countStoredLogs() {
    itemsCount_ = storage_->countLogsWithGroupId(configuration_.groupId);
    if (itemsCount_ == 0 || paused_) {
        return;
    }
    // Fewer than a batch wait a whole interval, even when long overdue, as a
    // new log would: the logs of the start then join them in one batch.
    if (hasFullBatch()) {
        flushQueue();
    } else {
        startTimer(configuration_.flushInterval);
    }
}

// Runs after each stored log and on resume.
void ZEDEChannelUnitDefault::checkPendingLogs() {
    if (!paused_ && hasFullBatch()) {
        flushQueue();
        return;
    }
    if (itemsCount_ == 0) {
        return;
    }
    // Resolved before the pause check, so the start of the wait is persisted even while paused; a
    // later resume then counts from the first waiting log.
    const std::uint64_t interval = resolveFlushInterval();
    if (paused_) {
        return;
    }
    // Zero means the persisted wait is already over, so the logs go now.
    if (interval > 0) {
        startTimer(interval);
    } else {
        flushQueue();
    }
}

// One key per group, so units of different groups keep separate wait starts.
std::string ZEDEChannelUnitDefault::oldestPendingLogTimestampKey() const {
    return std::string(kStartTimerKeyPrefix) + ":" + configuration_.groupId;
}

std::uint64_t ZEDEChannelUnitDefault::resolveFlushInterval() {
    const std::uint64_t flushInterval = configuration_.flushInterval;
    // An interval up to the 3 s default is used as it is, with no persisted start.
    if (flushInterval <= ZEDEChannelUnitConfiguration::kDefaultFlushInterval) {
        return flushInterval;
    }
    auto& settings = ZEDEZedEzedidUserDefaults::shared();
    const std::string key = oldestPendingLogTimestampKey();
    const Date now = ZEDEUtility::now();
    const auto stored = settings.objectForKey(key);
    const Date* start = stored ? stored->get<Date>() : nullptr;
    // A stored start that lies in the future is treated as absent and replaced with now.
    if (start && *start <= now) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *start);
        // Example: with an interval of 60 and a start 20 s ago, 40 s are left. At 61 s ago the
        // wait is over, so the key is removed and 0 makes the caller flush at once.
        if (now > *start + std::chrono::seconds(flushInterval)) {
            settings.removeObjectForKey(key);
            return 0;
        }
        return flushInterval - static_cast<std::uint64_t>(elapsed.count());
    }
    // No wait is recorded yet, so this log starts one, kept in user defaults under the group's
    // key.
    settings.setObject(platform::PlistValue(now), key);
    return flushInterval;
}

void ZEDEChannelUnitDefault::startTimer(std::uint64_t seconds) {
    // A disabled unit starts no timer. The old timer is cancelled first, so at most one is
    // pending.
    if (!enabled_) {
        return;
    }
    resetTimer();
    std::weak_ptr<ZEDEChannelUnitDefault> weakSelf = weak_from_this();
    // In wall-clock time, as the persisted start of the wait is: logs due to
    // go while the machine slept go when it wakes.
    timerSource_ = platform::Dispatch::makeTimer(
        *logsDispatchQueue_, static_cast<double>(seconds), false,
        [weakSelf] {
            // The unit may be gone by the time the timer fires.
            const auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            // Commits first so the load in flushQueue sees logs whose saves are still in the open
            // transaction.
            self->storage_->commitPendingSaves();
            if (self->itemsCount_ > 0) {
                self->flushQueue();
            }
            // The timer fires once: it cancels itself and clears the persisted start, so the next
            // log begins a fresh wait.
            self->resetTimer();
            ZEDEZedEzedidUserDefaults::shared().removeObjectForKey(self->oldestPendingLogTimestampKey());
        },
        platform::TimerTime::Wall);
    timerSource_->resume();
}

void ZEDEChannelUnitDefault::resetTimer() {
    if (timerSource_) {
        timerSource_->cancel();
    }
}

void ZEDEChannelUnitDefault::flushQueue() {
    // Nothing is loaded while there is no ingestion, while the unit is disabled, or while the
    // ingestion is not ready or has no endpoint; the stored logs then wait.
    while (ingestion_ && enabled_ && ingestion_->isReadyToSend() && ingestion_->hasEndpoint()) {
        resetTimer();
        // While paused or at the pending-batch limit, a full batch's worth of logs is marked as
        // waiting in the store and the count is reset, so a later successful answer can flush
        // them.
        if (paused_ || pendingBatchQueueFull_) {
            if (itemsCount_ >= configuration_.batchSizeLimit) {
                availableBatchFromStorage_ = true;
                itemsCount_ = 0;
            }
            return;
        }
        itemsCount_ = 0;
        // Logs for paused target keys are left out of the batch.
        const std::vector<std::string> excluded(pausedTargetKeys_.begin(), pausedTargetKeys_.end());
        // The load hands each non-empty batch to the callback, which sends it. The loop repeats
        // while the load returns true and the pending limit is not reached.
        availableBatchFromStorage_ = storage_->loadLogsWithGroupId(
            configuration_.groupId, configuration_.batchSizeLimit, excluded,
            [this](const ZEDELogs& logs, const std::optional<std::string>& batchId) {
                if (!logs.empty()) {
                    sendLogContainer(std::make_shared<ZEDELogContainer>(batchId, logs));
                }
            });
        if (!availableBatchFromStorage_ || pendingBatchQueueFull_) {
            return;
        }
    }
}

void ZEDEChannelUnitDefault::sendLogContainer(const std::shared_ptr<ZEDELogContainer>& container) {
    const std::string batchId = container->batchId.value_or("");
    pendingBatchIds_.push_back(batchId);
    // Example: with a limit of 3, the third batch still unanswered sets the full flag, and
    // flushQueue stops loading.
    if (pendingBatchIds_.size() >= configuration_.pendingBatchesLimit) {
        pendingBatchQueueFull_ = true;
    }
    // Checked once up front, so the per-log serialization is skipped unless debug logging is on.
    if (ZEDELogger::currentLogLevel() <= ZEDELogLevel::Debug) {
        const std::size_t count = container->logs.size();
        for (std::size_t i = 0; i < count; ++i) {
            const auto& log = container->logs[i];
            ZEDELogDebug(kZEDELogTag, [&] {
                return "Sending " + std::to_string(i + 1) + "/" + std::to_string(count) +
                       " log, group Id: " + configuration_.groupId + ", batch Id: " + batchId +
                       ", session Id: " + log->sid.value_or("(null)") + ", payload:\n" +
                       log->serializeLogWithPrettyPrinting(true).value_or("");
            });
        }
    }
    // Every delegate hears willSend for each log before the batch goes out.
    for (const auto& log : container->logs) {
        for (const auto& delegate : delegates_.snapshot()) {
            delegate->channelWillSendLog(*this, log);
        }
    }
    std::weak_ptr<ZEDEChannelUnitDefault> weakSelf = weak_from_this();
    // The answer is moved onto the logs queue, where the unit's state changes, and dropped if the
    // unit no longer exists.
    ingestion_->sendAsync(container, [weakSelf, queue = logsDispatchQueue_, container](
                                         const std::optional<std::string>& answeredBatchId,
                                         const std::optional<ZEDEHttpResponse>& response,
                                         const std::optional<Data>&, const std::optional<ZEDEError>& error) {
        queue->async([weakSelf, container, answeredBatchId, response, error] {
            if (const auto self = weakSelf.lock()) {
                self->handleAnswer(container, answeredBatchId, response, error);
            }
        });
    });
}

void ZEDEChannelUnitDefault::handleAnswer(const std::shared_ptr<ZEDELogContainer>& container,
                                          const std::optional<std::string>& answeredBatchId,
                                          const std::optional<ZEDEHttpResponse>& response,
                                          const std::optional<ZEDEError>& error) {
    // Commits open saves before the store is changed by the delete below.
    storage_->commitPendingSaves();
    const std::string batchId = answeredBatchId.value_or("");
    const auto pending = std::find(pendingBatchIds_.begin(), pendingBatchIds_.end(), batchId);
    // Answers for batches that are no longer pending are ignored, for example after
    // deleteAllLogsWithErrorSync cleared the list.
    if (!answeredBatchId || pending == pendingBatchIds_.end()) {
        ZEDELogWarning(kZEDELogTag, [&] { return "Batch Id " + batchId + " not expected, ignore."; });
        return;
    }
    // Without a response the status is 0.
    const long statusCode = response ? response->statusCode : 0;
    // Any 2xx confirms the batch; a 204 carries no body but is as good as a 200.
    const bool succeeded = ZEDEHttpUtil::isSuccessStatusCode(statusCode);
    if (succeeded) {
        ZEDELogDebug(kZEDELogTag, [&] { return "Log(s) sent with success, batch Id:" + batchId + "."; });
        for (const auto& log : container->logs) {
            for (const auto& delegate : delegates_.snapshot()) {
                delegate->channelDidSucceedSendingLog(*this, log);
            }
        }
        // Only a confirmed batch's rows are deleted; after a recoverable failure they stay in the
        // store.
        storage_->deleteLogsWithBatchId(batchId, configuration_.groupId);
    } else {
        ZEDELogError(kZEDELogTag, [&] {
            return "Log(s) sent with failure, batch Id:" + batchId +
                   ", status code:" + std::to_string(statusCode);
        });
        for (const auto& log : container->logs) {
            for (const auto& delegate : delegates_.snapshot()) {
                delegate->channelDidFailSendingLog(*this, log, error);
            }
        }
        if (!ZEDEHttpUtil::isRecoverableError(statusCode)) {
            // A proxy's answer or a mistyped URL must not wipe the stored logs
            // (crash reports among them): the unit stops for this run and the
            // rows wait for the next launch.
            ZEDELogError(kZEDELogTag, [&] {
                return "Fatal error encountered; shutting down channel unit with group ID " +
                       configuration_.groupId;
            });
            // The slot is freed and the full flag recomputed before disabling, which pauses the
            // unit but keeps its logs.
            pendingBatchIds_.erase(std::find(pendingBatchIds_.begin(), pendingBatchIds_.end(), batchId));
            pendingBatchQueueFull_ = pendingBatchIds_.size() >= configuration_.pendingBatchesLimit;
            setEnabledSync(false, false);
            return;
        }
    }
    // A slot freed from a full queue flushes again only after a success with logs waiting.
    // Example: with a limit of 3 and 3 pending, a success leaves 2, clears the flag and flushes.
    pendingBatchIds_.erase(std::find(pendingBatchIds_.begin(), pendingBatchIds_.end(), batchId));
    if (pendingBatchQueueFull_ && pendingBatchIds_.size() < configuration_.pendingBatchesLimit) {
        pendingBatchQueueFull_ = false;
        if (succeeded && availableBatchFromStorage_) {
            flushQueue();
        }
    }
}

void ZEDEChannelUnitDefault::setEnabled(bool isEnabled, bool deleteData) {
    // Queued after pending saves, like the other public state changes below.
    asyncAfterPendingSaves(
        [self = shared_from_this(), isEnabled, deleteData] { self->setEnabledSync(isEnabled, deleteData); });
}

void ZEDEChannelUnitDefault::setEnabledSync(bool isEnabled, bool deleteData) {
    // Enabling works as the unit pausing itself: disabling adds the unit as an identifying object
    // and enabling removes it, so other pausers keep it paused.
    if (isEnabled != enabled_) {
        enabled_ = isEnabled;
        if (isEnabled) {
            resumeWithIdentifyingObjectSync(shared_from_this());
        } else {
            pauseWithIdentifyingObjectSync(shared_from_this());
        }
    }
    // Disabling with deleteData wipes the group's logs, reporting each as failed, and clears the
    // counters and the persisted wait start. It also turns on discard mode so later logs are
    // dropped; any other call turns discard mode off.
    if (!enabled_ && deleteData) {
        ZEDELogDebug(kZEDELogTag, [&] { return "Delete all logs for group Id " + configuration_.groupId; });
        deleteAllLogsWithErrorSync(connectionPausedError());
        itemsCount_ = 0;
        availableBatchFromStorage_ = false;
        pendingBatchQueueFull_ = false;
        ZEDEZedEzedidUserDefaults::shared().removeObjectForKey(oldestPendingLogTimestampKey());
        discardLogs_ = true;
    } else {
        discardLogs_ = false;
    }
    // Delegates hear the requested values even when the enabled state did not change.
    for (const auto& delegate : delegates_.snapshot()) {
        delegate->channelDidSetEnabled(*this, isEnabled, deleteData);
    }
}

void ZEDEChannelUnitDefault::pauseWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) {
    asyncAfterPendingSaves([self = shared_from_this(), identifyingObject] {
        self->pauseWithIdentifyingObjectSync(identifyingObject);
    });
}

void ZEDEChannelUnitDefault::resumeWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) {
    asyncAfterPendingSaves([self = shared_from_this(), identifyingObject] {
        self->resumeWithIdentifyingObjectSync(identifyingObject);
    });
}

void ZEDEChannelUnitDefault::pauseWithIdentifyingObjectSync(const std::shared_ptr<void>& identifyingObject) {
    // The unit stays paused until every identifying object has been removed from this set.
    pausedIdentifyingObjects_.add(identifyingObject);
    ZEDELogVerbose(kZEDELogTag, [&] {
        return "Identifying object " + describe(identifyingObject) + " added to pause lane for channel " +
               configuration_.groupId + ".";
    });
    // Only the first pauser cancels the timer; later pausers just join the set.
    if (!paused_) {
        ZEDELogDebug(kZEDELogTag, [&] { return "Pause channel " + configuration_.groupId + "."; });
        paused_ = true;
        resetTimer();
    }
    for (const auto& delegate : delegates_.snapshot()) {
        delegate->channelDidPauseWithIdentifyingObject(*this, identifyingObject);
    }
}

void ZEDEChannelUnitDefault::resumeWithIdentifyingObjectSync(const std::shared_ptr<void>& identifyingObject) {
    pausedIdentifyingObjects_.remove(identifyingObject);
    ZEDELogVerbose(kZEDELogTag, [&] {
        return "Identifying object " + describe(identifyingObject) + " removed from pause lane for channel " +
               configuration_.groupId + ".";
    });
    // Once no pauser is left, every resume call rechecks pending logs, even one by an object that
    // never paused.
    if (pausedIdentifyingObjects_.empty()) {
        ZEDELogDebug(kZEDELogTag, [&] { return "Resume channel " + configuration_.groupId + "."; });
        paused_ = false;
        checkPendingLogs();
    }
    for (const auto& delegate : delegates_.snapshot()) {
        delegate->channelDidResumeWithIdentifyingObject(*this, identifyingObject);
    }
}

void ZEDEChannelUnitDefault::pauseSendingLogsWithToken(const std::string& token) {
    const auto targetKey = ZEDEUtility::targetKeyFromTargetToken(token);
    // Tokens that yield no target key are ignored.
    if (!targetKey) {
        return;
    }
    asyncAfterPendingSaves([self = shared_from_this(), key = *targetKey] {
        ZEDELogDebug(kZEDELogTag, [&] { return "Pause channel for target key " + key + "."; });
        self->pausedTargetKeys_.insert(key);
    });
}

void ZEDEChannelUnitDefault::resumeSendingLogsWithToken(const std::string& token) {
    const auto targetKey = ZEDEUtility::targetKeyFromTargetToken(token);
    if (!targetKey) {
        return;
    }
    asyncAfterPendingSaves([self = shared_from_this(), key = *targetKey] {
        ZEDELogDebug(kZEDELogTag, [&] { return "Resume channel for target key " + key + "."; });
        self->pausedTargetKeys_.erase(key);
        // Recounts from the store, since logs for this key were held back and may now make up a
        // batch.
        self->itemsCount_ = self->storage_->countLogs();
        self->checkPendingLogs();
    });
}

void ZEDEChannelUnitDefault::deleteAllLogsWithError(const ZEDEError& error) {
    asyncAfterPendingSaves([self = shared_from_this(), error] { self->deleteAllLogsWithErrorSync(error); });
}

void ZEDEChannelUnitDefault::deleteAllLogsWithErrorSync(const ZEDEError& error) {
    // In-flight batches are deleted first, without delegate reports. Clearing their ids makes
    // their late answers unexpected, so they are ignored.
    for (const auto& batchId : pendingBatchIds_) {
        storage_->deleteLogsWithBatchId(batchId, configuration_.groupId);
    }
    pendingBatchIds_.clear();
    // The rest of the group's rows are deleted, and each returned log is reported as a failed
    // send.
    for (const auto& log : storage_->deleteLogsWithGroupId(configuration_.groupId)) {
        notifyFailureBeforeSendingForItem(log, error);
    }
}

void ZEDEChannelUnitDefault::notifyFailureBeforeSendingForItem(const std::shared_ptr<ZEDEAbstractLog>& log,
                                                               const ZEDEError& error) {
    // Each delegate gets the will-send and did-fail pair in turn, so each failure follows its own
    // send notice.
    for (const auto& delegate : delegates_.snapshot()) {
        delegate->channelWillSendLog(*this, log);
        delegate->channelDidFailSendingLog(*this, log, error);
    }
}

}  // namespace zedezedid
