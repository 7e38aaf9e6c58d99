#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "Platform/Foundation/HugePages.h"
#include "tests/support/MappingFlags.h"

namespace {

constexpr std::size_t kBlock = platform::kHugePageSize;

using support::advisedForHugePages;
using support::mappingFlags;

// An untouched anonymous mapping of `blocks` 2 MiB blocks starting on a block.
struct Mapping {
    explicit Mapping(std::size_t blocks) : size(blocks * kBlock) {
        // Mapped one block larger, so a block-aligned start can be chosen.
        raw = ::mmap(nullptr, size + kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        const auto at = reinterpret_cast<std::uintptr_t>(raw);
        start = reinterpret_cast<char*>((at + kBlock - 1) & ~(kBlock - 1));
    }
    ~Mapping() { ::munmap(raw, size + kBlock); }
    std::size_t size;
    void* raw;
    char* start;
};

TEST(HugePages, AdvisesTheWholeBlocksInsideALargeBuffer) {
    const Mapping mapping(6);
    ASSERT_NE(mapping.raw, MAP_FAILED);
    ASSERT_FALSE(mappingFlags(mapping.start).empty());
    // A buffer that starts and ends inside blocks: only the blocks it covers
    // whole are advised, never memory beyond it.
    platform::adviseHugePages(mapping.start + 100, 5 * kBlock);
    EXPECT_FALSE(advisedForHugePages(mapping.start));
    EXPECT_TRUE(advisedForHugePages(mapping.start + kBlock));
    EXPECT_TRUE(advisedForHugePages(mapping.start + 4 * kBlock));
    EXPECT_FALSE(advisedForHugePages(mapping.start + 5 * kBlock));
}

TEST(HugePages, LeavesBuffersWithoutAWholeBlockAlone) {
    const Mapping mapping(4);
    ASSERT_NE(mapping.raw, MAP_FAILED);
    // A block's length, but across a block boundary: no block is whole.
    platform::adviseHugePages(mapping.start + 100, kBlock);
    platform::adviseHugePages(mapping.start + 2 * kBlock, 0);
    EXPECT_FALSE(advisedForHugePages(mapping.start));
    EXPECT_FALSE(advisedForHugePages(mapping.start + kBlock));
    EXPECT_FALSE(advisedForHugePages(mapping.start + 2 * kBlock));
    // One whole block is enough.
    platform::adviseHugePages(mapping.start + 3 * kBlock, kBlock);
    EXPECT_TRUE(advisedForHugePages(mapping.start + 3 * kBlock));
}

// Scratch buffers are written whole, so a large one must lie on blocks that
// are all advised, its last partly used one included, and a small one must
// still hold every byte asked for.
TEST(HugePages, AScratchBufferLiesOnWholeAdvisedBlocksOnceLarge) {
    for (const std::size_t size : {kBlock / 8, kBlock + 1, 3 * kBlock - 100}) {
        const platform::ScratchBuffer buffer(size);
        char* const bytes = buffer.data();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % kBlock, 0u) << size;
        EXPECT_TRUE(advisedForHugePages(bytes)) << size;
        EXPECT_TRUE(advisedForHugePages(bytes + size - 1)) << size;
        std::memset(bytes, 'x', size);
        EXPECT_EQ(bytes[0], 'x');
        EXPECT_EQ(bytes[size - 1], 'x');
    }
    for (const std::size_t size : {std::size_t(0), std::size_t(1), kBlock / 8 - 1}) {
        const platform::ScratchBuffer buffer(size);
        ASSERT_NE(buffer.data(), nullptr) << size;
        std::memset(buffer.data(), 'y', size);
        if (size > 0) {
            EXPECT_EQ(buffer.data()[size - 1], 'y');
        }
    }
}

}  // namespace
