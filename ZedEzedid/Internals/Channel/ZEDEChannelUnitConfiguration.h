#pragma once

#include <cstdint>
#include <string>

namespace zedezedid {

// The settings of one channel unit, fixed when it is made.
class ZEDEChannelUnitConfiguration {
public:
    static constexpr std::int64_t kDefaultPriority = 1;
    static constexpr std::uint64_t kDefaultFlushInterval = 3;
    static constexpr std::uint64_t kDefaultBatchSizeLimit = 50;
    static constexpr std::uint64_t kDefaultPendingBatchesLimit = 3;

    ZEDEChannelUnitConfiguration(std::string groupId, std::int64_t priority, std::uint64_t flushInterval,
                                 std::uint64_t batchSizeLimit, std::uint64_t pendingBatchesLimit);
    // Priority 1, 50 logs a batch, 3 batches in flight.
    ZEDEChannelUnitConfiguration(std::string groupId, std::uint64_t flushInterval);
    // The default configuration with a flush interval of 3 s.
    explicit ZEDEChannelUnitConfiguration(std::string groupId);

    // Key of the group's stored logs and of its persisted flush start time.
    const std::string groupId;
    // Kept for the services; the unit does not consult it.
    const std::int64_t priority;
    // Longest time, in seconds, that a stored log waits for a flush.
    const std::uint64_t flushInterval;
    // Most logs a batch; also the count of new logs that flushes at once.
    const std::uint64_t batchSizeLimit;
    // Most batches sent and not yet answered.
    const std::uint64_t pendingBatchesLimit;
};

}  // namespace zedezedid
