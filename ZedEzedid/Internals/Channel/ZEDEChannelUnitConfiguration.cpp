/*
 * Builds the fixed settings of one channel unit; each shorter constructor fills the missing values
 * from the class defaults and hands them to the next longer one.
 */
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitConfiguration.h"

#include <utility>

namespace zedezedid {

ZEDEChannelUnitConfiguration::ZEDEChannelUnitConfiguration(std::string groupId, std::int64_t priority,
                                                           std::uint64_t flushInterval,
                                                           std::uint64_t batchSizeLimit,
                                                           std::uint64_t pendingBatchesLimit)
    : groupId(std::move(groupId)),
      priority(priority),
      flushInterval(flushInterval),
      batchSizeLimit(batchSizeLimit),
      pendingBatchesLimit(pendingBatchesLimit) {}

// Fills in priority 1, 50 logs a batch and 3 pending batches. For example, ("x", 10) gives a 10 s
// flush interval with those defaults.
ZEDEChannelUnitConfiguration::ZEDEChannelUnitConfiguration(std::string groupId, std::uint64_t flushInterval)
    : ZEDEChannelUnitConfiguration(std::move(groupId), kDefaultPriority, flushInterval,
                                   kDefaultBatchSizeLimit, kDefaultPendingBatchesLimit) {}

// Chains through the two-argument form, so ("x") ends with a 3 s interval.
ZEDEChannelUnitConfiguration::ZEDEChannelUnitConfiguration(std::string groupId)
    : ZEDEChannelUnitConfiguration(std::move(groupId), kDefaultFlushInterval) {}

}  // namespace zedezedid
