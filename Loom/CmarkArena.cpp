#include "Loom/CmarkArena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace loom {

namespace {

thread_local CmarkArena* current = nullptr;

constexpr std::size_t kAlignment = alignof(std::max_align_t);
constexpr std::size_t kFirstBlock = 1 << 20;
constexpr std::size_t kLargestBlock = 64 << 20;

// Each allocation is preceded by its size, so that growing it knows what to copy.
struct Header {
    alignas(kAlignment) std::size_t size;
};

// The bytes an allocation of `size` takes in a block, its header included.
std::size_t roundedSize(std::size_t size) {
    return sizeof(Header) + (size + kAlignment - 1) / kAlignment * kAlignment;
}

void* arenaCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
        std::abort();
    }
    return current->allocate(count * size);
}

void* arenaRealloc(void* pointer, std::size_t size) {
    return current->reallocate(pointer, size);
}

void arenaFree(void*) {}

cmark_mem kArenaMem = {arenaCalloc, arenaRealloc, arenaFree};

}  // namespace

CmarkArena::CmarkArena() : previous_(current) {
    current = this;
}

CmarkArena::~CmarkArena() {
    current = previous_;
}

cmark_mem* CmarkArena::mem() {
    return &kArenaMem;
}

void* CmarkArena::allocate(std::size_t size) {
    const std::size_t needed = roundedSize(size);
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < needed) {
        const std::size_t grown =
            blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLargestBlock);
        const std::size_t blockSize = std::max(grown, needed);
        // Zeroed, so every allocation starts zeroed as calloc's must.
        auto* bytes = static_cast<std::byte*>(std::calloc(1, blockSize));
        if (bytes == nullptr) {
            throw std::bad_alloc();
        }
        blocks_.push_back(Block{{bytes, std::free}, blockSize, 0});
    }
    Block& block = blocks_.back();
    auto* header = reinterpret_cast<Header*>(block.bytes.get() + block.used);
    header->size = size;
    block.used += needed;
    return header + 1;
}

void* CmarkArena::reallocate(void* pointer, std::size_t size) {
    if (pointer == nullptr) {
        return allocate(size);
    }
    Header* header = static_cast<Header*>(pointer) - 1;
    const std::size_t old = header->size;
    if (size <= old) {
        return pointer;
    }
    // Buffers that grow while nothing else is allocated (rendered text, most
    // of all) grow in place instead of leaving a copy behind at each doubling.
    Block& block = blocks_.back();
    const std::size_t start =
        static_cast<std::size_t>(reinterpret_cast<std::byte*>(header) - block.bytes.get());
    const std::size_t oldEnd = start + roundedSize(old);
    if (start < block.size && oldEnd == block.used && start + roundedSize(size) <= block.size) {
        block.used = start + roundedSize(size);
        header->size = size;
        return pointer;
    }
    void* grown = allocate(size);
    std::memcpy(grown, pointer, old);
    return grown;
}

}  // namespace loom
