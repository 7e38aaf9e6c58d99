/*
 * Owns one ingestion, one storage and one serial log queue, creates channel units that share them,
 * and forwards every unit callback to its own delegates. Each new unit gets the group as a
 * delegate through shared_from_this, so the group must be owned by a shared_ptr, which both create
 * functions ensure. channels_ is read and changed only under channelsMutex_; the methods that act
 * on units take a copy first and call units and delegates without the lock. Storage work,
 * including the counting of a unit's stored logs, runs on logsDispatchQueue_ in the order it was
 * queued.
 */
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"

#include <utility>

#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitDefault.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionProtocol.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEZedEzedidIngestion.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"

namespace zedezedid {

// A missing storage is replaced by a new ZEDELogDBStorage, so a group made here always has one.
std::shared_ptr<ZEDEChannelGroupDefault> ZEDEChannelGroupDefault::create(
    std::shared_ptr<ZEDEIngestionProtocol> ingestion, std::shared_ptr<ZEDEStorage> storage) {
    if (!storage) {
        storage = std::make_shared<ZEDELogDBStorage>();
    }
    return std::shared_ptr<ZEDEChannelGroupDefault>(
        new ZEDEChannelGroupDefault(std::move(ingestion), std::move(storage)));
}

// An absent logUrl becomes an empty base URL, which logUrl() then reports as nothing.
std::shared_ptr<ZEDEChannelGroupDefault> ZEDEChannelGroupDefault::create(
    std::shared_ptr<ZEDEHttpClientProtocol> httpClient, const std::string& installId,
    const std::optional<std::string>& logUrl) {
    return create(
        std::make_shared<ZEDEZedEzedidIngestion>(std::move(httpClient), logUrl.value_or(""), installId));
}

ZEDEChannelGroupDefault::ZEDEChannelGroupDefault(std::shared_ptr<ZEDEIngestionProtocol> ingestion,
                                                 std::shared_ptr<ZEDEStorage> storage)
    : ingestion_(std::move(ingestion)),
      storage_(std::move(storage)),
      logsDispatchQueue_(platform::Dispatch::makeSerialQueue(kLogsDispatchQueueLabel)) {}

ZEDEChannelGroupDefault::~ZEDEChannelGroupDefault() {
    // Let the queued work finish while the store and units still exist.
    if (!logsDispatchQueue_->isCurrent()) {
        // The empty block returns only after the blocks queued before it on the serial queue; the
        // isCurrent check keeps a destructor running on that queue from waiting on itself.
        logsDispatchQueue_->sync([] {});
    }
}

// Answers a copy taken under the lock, so callers iterate without holding it.
std::vector<std::shared_ptr<ZEDEChannelUnitDefault>> ZEDEChannelGroupDefault::channels() const {
    std::lock_guard lock(channelsMutex_);
    return channels_;
}

// Null when the ingestion is not a ZEDEZedEzedidIngestion; then the URL and secret getters answer
// nothing and the setters do nothing.
std::shared_ptr<ZEDEZedEzedidIngestion> ZEDEChannelGroupDefault::zedEzedidIngestion() const {
    return std::dynamic_pointer_cast<ZEDEZedEzedidIngestion>(ingestion_);
}

std::optional<std::string> ZEDEChannelGroupDefault::logUrl() const {
    const auto ingestion = zedEzedidIngestion();
    if (!ingestion || ingestion->baseURL().empty()) {
        return std::nullopt;
    }
    return ingestion->baseURL();
}

void ZEDEChannelGroupDefault::setLogUrl(const std::string& logUrl) {
    if (const auto ingestion = zedEzedidIngestion()) {
        ingestion->setBaseURL(logUrl);
    }
}

std::optional<std::string> ZEDEChannelGroupDefault::appSecret() const {
    const auto ingestion = zedEzedidIngestion();
    return ingestion ? ingestion->appSecret() : std::nullopt;
}

void ZEDEChannelGroupDefault::setAppSecret(const std::optional<std::string>& appSecret) {
    if (const auto ingestion = zedEzedidIngestion()) {
        ingestion->setAppSecret(appSecret);
    }
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEChannelGroupDefault::addChannelUnitWithConfiguration(
    const ZEDEChannelUnitConfiguration& configuration,
    const std::shared_ptr<ZEDEIngestionProtocol>& ingestion) {
    // A unit without its own ingestion shares the group's; the storage, queue and queuedSaves_ are
    // always the group's.
    auto unit = std::make_shared<ZEDEChannelUnitDefault>(ingestion ? ingestion : ingestion_, storage_,
                                                         configuration, logsDispatchQueue_, queuedSaves_);
    // The group becomes the unit's delegate, so the unit's callbacks reach the relay methods
    // below.
    unit->addDelegate(shared_from_this());
    // Counting stored logs is queued behind earlier storage work rather than run on the caller's
    // thread.
    logsDispatchQueue_->async([unit] { unit->countStoredLogs(); });
    {
        std::lock_guard lock(channelsMutex_);
        channels_.push_back(unit);
    }
    // Delegates hear of the unit after it is listed and outside the lock, so a delegate that adds
    // a unit from here takes channelsMutex_ afresh.
    for (const auto& delegate : delegates_.snapshot()) {
        delegate->channelGroupDidAddChannelUnit(*this, unit);
    }
    return unit;
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEChannelGroupDefault::channelUnitForGroupId(
    const std::string& groupId) {
    // The first unit whose configuration has this group id wins; nullptr when none has it.
    std::lock_guard lock(channelsMutex_);
    for (const auto& unit : channels_) {
        if (unit->configuration().groupId == groupId) {
            return unit;
        }
    }
    return nullptr;
}

void ZEDEChannelGroupDefault::setMaxStorageSize(std::int64_t sizeInBytes,
                                                std::function<void(bool)> completionHandler) {
    // Queued so that the size change is ordered with other storage work; the captured storage
    // pointer keeps the storage alive until the block runs.
    logsDispatchQueue_->async(
        [storage = storage_, sizeInBytes, completionHandler = std::move(completionHandler)] {
            storage->setMaxStorageSize(sizeInBytes, completionHandler);
        });
}

void ZEDEChannelGroupDefault::addDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) {
    delegates_.add(delegate);
}

void ZEDEChannelGroupDefault::removeDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) {
    delegates_.remove(delegate);
}

// The ingestion goes first, then each unit from a copy of the list, and last the group's
// delegates, told with the group itself as the channel.
void ZEDEChannelGroupDefault::setEnabled(bool isEnabled, bool deleteData) {
    if (ingestion_) {
        ingestion_->setEnabled(isEnabled, deleteData);
    }
    for (const auto& unit : channels()) {
        unit->setEnabled(isEnabled, deleteData);
    }
    relay(
        [&](ZEDEChannelDelegate& delegate) { delegate.channelDidSetEnabled(*this, isEnabled, deleteData); });
}

// The ingestion is turned off without deleting data; unlike setEnabled, the group sends its
// delegates no notice of its own.
void ZEDEChannelGroupDefault::pauseWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) {
    if (ingestion_) {
        ingestion_->setEnabled(false, false);
    }
    for (const auto& unit : channels()) {
        unit->pauseWithIdentifyingObject(identifyingObject);
    }
}

// Mirror of pause: the ingestion is turned back on, then each unit resumes with the same object.
void ZEDEChannelGroupDefault::resumeWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) {
    if (ingestion_) {
        ingestion_->setEnabled(true, false);
    }
    for (const auto& unit : channels()) {
        unit->resumeWithIdentifyingObject(identifyingObject);
    }
}

// Each relayed callback passes on the reporting unit as the channel, not the group.
void ZEDEChannelGroupDefault::channelPrepareLog(ZEDEChannelProtocol& channel,
                                                const std::shared_ptr<ZEDEAbstractLog>& log) {
    relay([&](ZEDEChannelDelegate& delegate) { delegate.channelPrepareLog(channel, log); });
}

void ZEDEChannelGroupDefault::channelDidPrepareLog(ZEDEChannelProtocol& channel,
                                                   const std::shared_ptr<ZEDEAbstractLog>& log,
                                                   const std::string& internalId, std::uint64_t flags) {
    relay([&](ZEDEChannelDelegate& delegate) {
        delegate.channelDidPrepareLog(channel, log, internalId, flags);
    });
}

void ZEDEChannelGroupDefault::channelDidCompleteEnqueueingLog(ZEDEChannelProtocol& channel,
                                                              const std::shared_ptr<ZEDEAbstractLog>& log,
                                                              const std::string& internalId) {
    relay([&](ZEDEChannelDelegate& delegate) {
        delegate.channelDidCompleteEnqueueingLog(channel, log, internalId);
    });
}

// Not relayed: the first delegate answering true drops the log and later ones are not asked; with
// no delegates the log is kept.
bool ZEDEChannelGroupDefault::channelUnitShouldFilterLog(ZEDEChannelUnitProtocol& unit,
                                                         const std::shared_ptr<ZEDEAbstractLog>& log) {
    for (const auto& delegate : delegates_.snapshot()) {
        if (delegate->channelUnitShouldFilterLog(unit, log)) {
            return true;
        }
    }
    return false;
}

void ZEDEChannelGroupDefault::channelWillSendLog(ZEDEChannelProtocol& channel,
                                                 const std::shared_ptr<ZEDEAbstractLog>& log) {
    relay([&](ZEDEChannelDelegate& delegate) { delegate.channelWillSendLog(channel, log); });
}

void ZEDEChannelGroupDefault::channelDidSucceedSendingLog(ZEDEChannelProtocol& channel,
                                                          const std::shared_ptr<ZEDEAbstractLog>& log) {
    relay([&](ZEDEChannelDelegate& delegate) { delegate.channelDidSucceedSendingLog(channel, log); });
}

void ZEDEChannelGroupDefault::channelDidFailSendingLog(ZEDEChannelProtocol& channel,
                                                       const std::shared_ptr<ZEDEAbstractLog>& log,
                                                       const std::optional<ZEDEError>& error) {
    relay([&](ZEDEChannelDelegate& delegate) { delegate.channelDidFailSendingLog(channel, log, error); });
}

// A unit's own change of state, reported here, reaches the delegates with the unit as the channel,
// while setEnabled above reports the group.
void ZEDEChannelGroupDefault::channelDidSetEnabled(ZEDEChannelProtocol& channel, bool isEnabled,
                                                   bool deleteData) {
    relay([&](ZEDEChannelDelegate& delegate) {
        delegate.channelDidSetEnabled(channel, isEnabled, deleteData);
    });
}

void ZEDEChannelGroupDefault::channelDidPauseWithIdentifyingObject(
    ZEDEChannelProtocol& channel, const std::shared_ptr<void>& identifyingObject) {
    relay([&](ZEDEChannelDelegate& delegate) {
        delegate.channelDidPauseWithIdentifyingObject(channel, identifyingObject);
    });
}

// Pause and resume notices from units are relayed like the rest, with the same identifying object.
void ZEDEChannelGroupDefault::channelDidResumeWithIdentifyingObject(
    ZEDEChannelProtocol& channel, const std::shared_ptr<void>& identifyingObject) {
    relay([&](ZEDEChannelDelegate& delegate) {
        delegate.channelDidResumeWithIdentifyingObject(channel, identifyingObject);
    });
}

}  // namespace zedezedid
