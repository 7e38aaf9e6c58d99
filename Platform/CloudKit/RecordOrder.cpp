/*
 * Orders the saves of one record name by change counter, falling back to the modification date
 * floored to whole seconds, and derives a new save's counter from the current second and the
 * orders it replaces.
 */
#include "Platform/CloudKit/RecordOrder.h"

#include <chrono>
#include <limits>

namespace platform::cloudkit {

std::int64_t dateOrder(Date date) {
    return std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
}

std::optional<std::int64_t> changeOrder(const Record::Metadata& metadata) {
    if (metadata.changeCounter) {
        return metadata.changeCounter;
    }
    if (metadata.modificationDate) {
        return dateOrder(*metadata.modificationDate);
    }
    return std::nullopt;
}

std::int64_t nextChangeCounter(const std::optional<Record::Metadata>& stored, const Record::Metadata& basedOn,
                               Date now) {
    std::int64_t counter = dateOrder(now);
    for (const std::optional<std::int64_t> order :
         {stored ? changeOrder(*stored) : std::nullopt, changeOrder(basedOn)}) {
        // E.g. now 1000, stored order 1005, basedOn 990: the counter becomes 1006; with both
        // orders below 1000 it stays 1000.
        if (order && *order >= counter) {
            counter = *order == std::numeric_limits<std::int64_t>::max() ? *order : *order + 1;
        }
    }
    return counter;
}

}  // namespace platform::cloudkit
