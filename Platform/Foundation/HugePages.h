#pragma once

#include <cstddef>

namespace platform {

// Fresh memory is handed to a process a 4 KiB page at a time, and on these
// machines each first touch of a page costs as much as copying it several
// times; a buffer of megabytes made of 2 MiB pages costs a few hundred such
// faults instead of thousands. The kernel gives 2 MiB pages to the ranges a
// program asks for them (it does not on its own), so the large buffers of a
// note and of a command's result ask.

// Asks for 2 MiB pages for the whole 2 MiB blocks inside [start, start +
// size), the rest being too small to gain. Call it before the buffer is first
// written: pages already touched stay as they are. Ranges under a few blocks
// are left alone. Never fails: where the kernel cannot, the buffer is used as
// it is.
void adviseHugePages(void* start, std::size_t size);

// Room for `count` elements in `list` (a std::vector), asked for on 2 MiB
// pages when large.
template <typename Vector>
void reserveOnHugePages(Vector& list, std::size_t count) {
    list.reserve(count);
    adviseHugePages(list.data(), count * sizeof(typename Vector::value_type));
}

}  // namespace platform
