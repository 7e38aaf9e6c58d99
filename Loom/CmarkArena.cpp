/*
 * Serves cmark's calloc, realloc and free through whichever CmarkArena was constructed last on
 * this thread, since cmark_mem's callbacks carry no context. Small requests are carved in order
 * from zeroed blocks that start at 1 MiB and double up to 64 MiB, each behind a Header holding the
 * requested size. A freed small place goes on a per-size list and is zeroed again before reuse.
 * Requests of kLargeAllocation bytes or more get their own calloc'd region, recorded in large_ so
 * that release, reallocate and keep can tell them from block memory.
 */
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

// Each allocation is preceded by its size, so that growing it knows what to
// copy and freeing it knows whether it is large.
struct Header {
    alignas(kAlignment) std::size_t size;
};

// The bytes an allocation of `size` takes in a block, its header included.
std::size_t roundedSize(std::size_t size) {
    // With a 16-byte alignment, size 20 rounds its payload to 32 and needs 48 bytes; size 0 needs
    // just the header.
    return sizeof(Header) + (size + kAlignment - 1) / kAlignment * kAlignment;
}

void* arenaCalloc(std::size_t count, std::size_t size) {
    // Here count * size would overflow size_t, and cmark has no failure path to take, so the
    // process aborts.
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
        std::abort();
    }
    return current->allocate(count * size);
}

void* arenaRealloc(void* pointer, std::size_t size) {
    return current->reallocate(pointer, size);
}

void arenaFree(void* pointer) {
    current->release(pointer);
}

cmark_mem kArenaMem = {arenaCalloc, arenaRealloc, arenaFree};

}  // namespace

CmarkArena::CmarkArena() : previous_(current) {
    current = this;
}

CmarkArena::~CmarkArena() {
    for (void* header : large_) {
        std::free(header);
    }
    current = previous_;
}

cmark_mem* CmarkArena::mem() {
    return &kArenaMem;
}

void* CmarkArena::allocateLarge(std::size_t size) {
    auto* header = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
    if (header == nullptr) {
        throw std::bad_alloc();
    }
    header->size = size;
    large_.insert(header);
    largeBytes_ += size;
    return header + 1;
}

void* CmarkArena::allocate(std::size_t size) {
    if (size >= kLargeAllocation) {
        return allocateLarge(size);
    }
    const std::size_t needed = roundedSize(size);
    // The class counts alignment steps of the rounded payload: with a 16-byte alignment, sizes 1
    // to 16 are class 1 and sizes 17 to 32 are class 2.
    const std::size_t sizeClass = (needed - sizeof(Header)) / kAlignment;
    if (sizeClass < freed_.size() && freed_[sizeClass] != nullptr) {
        void* place = freed_[sizeClass];
        // Pops the list head: the place's first bytes hold the next freed place of this class.
        std::memcpy(&freed_[sizeClass], place, sizeof(void*));
        // Wipes the stale link and the old contents, so a reused place reads as fresh calloc
        // memory.
        std::memset(place, 0, needed - sizeof(Header));
        (static_cast<Header*>(place) - 1)->size = size;
        return place;
    }
    // A new block opens only when the newest one lacks room; the tail left in the older block is
    // not used again.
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
    if (old >= kLargeAllocation && large_.contains(header)) {
        // The system grows it, in place or by moving its pages, and takes
        // back what it shrinks by.
        large_.erase(header);
        largeBytes_ -= old;
        auto* grown = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
        if (grown == nullptr) {
            // The old region is still valid after a failed realloc, so its record is restored
            // before throwing.
            large_.insert(header);
            largeBytes_ += old;
            throw std::bad_alloc();
        }
        grown->size = size;
        large_.insert(grown);
        largeBytes_ += size;
        return grown + 1;
    }
    if (size <= old) {
        return pointer;
    }
    // Buffers that grow while nothing else is allocated (rendered text, most
    // of all) grow in place instead of leaving a copy behind at each doubling.
    Block& block = blocks_.back();
    // Only the newest block's last allocation can grow in place: it must end exactly at
    // block.used, and the grown size must still fit in the block.
    const std::size_t start =
        static_cast<std::size_t>(reinterpret_cast<std::byte*>(header) - block.bytes.get());
    const std::size_t oldEnd = start + roundedSize(old);
    if (size < kLargeAllocation && start < block.size && oldEnd == block.used &&
        start + roundedSize(size) <= block.size) {
        // A 100-byte buffer at offset 4096 that grows to 200 moves used from 4096 + 128 to 4096 +
        // 224, with a 16-byte alignment.
        block.used = start + roundedSize(size);
        header->size = size;
        return pointer;
    }
    void* grown = allocate(size);
    std::memcpy(grown, pointer, old);
    reuseLater(pointer);
    return grown;
}

void CmarkArena::reuseLater(void* pointer) {
    const std::size_t sizeClass =
        (roundedSize((static_cast<Header*>(pointer) - 1)->size) - sizeof(Header)) / kAlignment;
    // Too small to hold the link: left as it is.
    if (sizeClass == 0) {
        return;
    }
    if (freed_.size() <= sizeClass) {
        freed_.resize(sizeClass + 1, nullptr);
    }
    std::memcpy(pointer, &freed_[sizeClass], sizeof(void*));
    freed_[sizeClass] = pointer;
}

void CmarkArena::release(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(pointer) - 1;
    if (header->size >= kLargeAllocation && large_.erase(header) == 1) {
        largeBytes_ -= header->size;
        std::free(header);
        return;
    }
    reuseLater(pointer);
}

CmarkArena::Kept CmarkArena::keep(const char* text) {
    Kept kept;
    if (text == nullptr) {
        return kept;
    }
    Header* header = const_cast<Header*>(reinterpret_cast<const Header*>(text)) - 1;
    // A large text is handed over without a copy; Free keeps the header address because that is
    // what calloc returned.
    if (header->size >= kLargeAllocation && large_.erase(header) == 1) {
        largeBytes_ -= header->size;
        kept.text_ = std::unique_ptr<char, Kept::Free>(const_cast<char*>(text), Kept::Free{header});
        return kept;
    }
    const std::size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(length));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(copy, text, length);
    kept.text_ = std::unique_ptr<char, Kept::Free>(copy, Kept::Free{copy});
    return kept;
}

std::size_t CmarkArena::bytesHeld() const {
    std::size_t held = largeBytes_;
    for (const Block& block : blocks_) {
        // Counts each block whole, not just its used bytes, plus the payload bytes of the large
        // regions.
        held += block.size;
    }
    return held;
}

}  // namespace loom
