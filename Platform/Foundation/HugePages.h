#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Fresh memory is handed to a process a 4 KiB page at a time, and on the
// virtual machines this runs on each first touch of a page can cost 10 µs
// or more, so a 20 MB text costs tens of milliseconds before a byte of it is
// written. A buffer made of 2 MiB pages takes one fault a block instead of
// 512. The kernel gives 2 MiB pages to the ranges a program asks for them (it
// does not on its own), so the large buffers of a note and of a command's
// result ask. On a machine whose host takes idle memory back, a 2 MiB page
// touched after a pause costs more than its 4 KiB pages would; there the
// faults were cheap to begin with, so the loss is smaller than the gain.

inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// The first address at or after `address` that begins a 2 MiB block.
inline std::uintptr_t hugePageBoundaryFrom(std::uintptr_t address) {
    return (address + kHugePageSize - 1) & ~std::uintptr_t(kHugePageSize - 1);
}

// Asks for 2 MiB pages for the whole 2 MiB blocks inside [start, start +
// size), the rest being too small to gain. Call it before the buffer is first
// written: pages already touched stay as they are. Never fails: where the
// kernel cannot, the buffer is used as it is.
void adviseHugePages(void* start, std::size_t size);

// Gives back the memory of the whole pages inside [start, start + size),
// room a buffer was given and turned out not to need (a text decoded shorter
// than the room it was given): written first as a 2 MiB page, or made one
// with the pages around it, it would stay resident unused. What they held is
// lost; written again, they come back as fresh pages. Never fails.
void releaseRoom(void* start, std::size_t size);

// Room for `count` elements in `list` (a std::vector), asked for on 2 MiB
// pages when large.
template <typename Vector>
void reserveOnHugePages(Vector& list, std::size_t count) {
    list.reserve(count);
    adviseHugePages(list.data(), count * sizeof(typename Vector::value_type));
}

// Uninitialised scratch bytes for a buffer that is written through once per
// use (the slices a file is read through, the ring a text's UTF-8 passes
// through). One of an eighth of a block or more is a mapping of its own,
// rounded up to whole blocks on 2 MiB pages: it costs up to a block more
// memory for as long as it lives, and a fault a block instead of one per
// 4 KiB written, and starts zeroed, as fresh pages are. Being its own
// mapping, it never lends its advice to the allocator's heap, and its memory
// goes back to the system with it.
class ScratchBuffer {
public:
    explicit ScratchBuffer(std::size_t size);
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    char* data() const { return data_; }

private:
    std::unique_ptr<char[]> small_;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    char* data_ = nullptr;
};

}  // namespace platform
