#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "Application/Editor/Recognition.h"

namespace scrivloom {

// The timestamped transcript of `segments` (nothing gives "").
// `interval` -1: one line per segment, "HH:mm:ss.SSS text". Otherwise the
// segments are grouped by whole multiples of `interval` seconds (0 counts as
// 10), each group one paragraph "HH:mm:ss: " followed by its segments'
// texts, each with a space after it, groups in time order and each group's
// segments in time order (equal times keep their order). Times are times of
// day in UTC, so hours start again after 24.
QString transcriptText(const std::optional<std::vector<Transcriber::Words>>& segments, std::int64_t interval);

}  // namespace scrivloom
