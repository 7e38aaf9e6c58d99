#pragma once

#include <cstddef>

namespace support {

// How many of the whole pages inside [from, to) hold memory now (mincore);
// 0 for a range without a whole page.
std::size_t residentPages(const void* from, const void* to);

}  // namespace support
