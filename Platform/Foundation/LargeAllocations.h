#pragma once

#include <cstddef>

namespace platform {

// Blocks of kLargeAllocation bytes or more (a long note's text, its
// document's buffer, a command's result) become mappings of their own: one
// freed goes back to the system at once, and one grown is moved by the
// kernel instead of copied. Left to itself the allocator raises that limit
// to the largest block freed so far, so once a long note's text was freed,
// the next ones came from its heap: freed, they stayed resident (a 10 MB
// note held about 100 MB more after twenty commands), and grown a piece at a
// time, they were copied whole, holding the window. Call once at the start
// of main, before other threads start; never fails (an allocator that does
// not take the setting keeps its own).
inline constexpr std::size_t kLargeAllocation = std::size_t(1) << 20;
void keepLargeAllocationsApart();

}  // namespace platform
