#pragma once

#include <cstdint>

namespace scrivloom {

// The most bytes a note may hold, counted in the UTF-8 its file is written
// in. A 50 MB note takes a few seconds to come in whole and some 700 MB of
// memory; one of 300 MB held the window for most of a minute and took over
// 4 GB, so a larger one is refused rather than opened. What another program
// hands back (Pipette.h) is held to it too: no more of it could become the
// note.
inline constexpr std::uint64_t kLargestNote = 100ull * 1000 * 1000;

}  // namespace scrivloom
