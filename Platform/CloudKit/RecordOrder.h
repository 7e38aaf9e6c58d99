#pragma once

#include <cstdint>
#include <optional>

#include "Platform/CloudKit/Record.h"

namespace platform::cloudkit {

// Records are ordered by their change counters, never by a comparison of the
// clocks of the machines that saved them. A save's counter is one more than
// that of the record it replaces, or the saving machine's clock in whole
// seconds since 1970 when that is more: the counter goes on from whatever the
// previous save said, so a machine whose clock runs days ahead (or behind)
// still saves after the others, its records are neither refused as damaged nor
// allowed to outrank the saves that follow them, and a record made again after
// it was lost is still later than the one it replaces.
//
// A record written before records carried a counter is ordered by its
// modification date in whole seconds since 1970, the order its writers kept,
// so that records of both kinds fall in one order.

// The order of a record written without a counter and dated `date` (its
// whole seconds since 1970), and the order of a save at `date` that replaces
// nothing.
std::int64_t dateOrder(Date date);

// Where a record stands among the saves of its name; nothing for a record with
// neither a counter nor a modification date.
std::optional<std::int64_t> changeOrder(const Record::Metadata& metadata);

// The counter of a save at `now` that replaces `stored` (nothing when there is
// no stored record that could be read) and that the caller based on `basedOn`:
// one more than the larger order of the two, or `now` in seconds when that is
// more. Stops at the largest counter instead of wrapping round; records that
// reach it are still told apart by their change tags.
std::int64_t nextChangeCounter(const std::optional<Record::Metadata>& stored, const Record::Metadata& basedOn,
                               Date now);

}  // namespace platform::cloudkit
