#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Loom/CmarkArena.h"

namespace loom {
namespace {

TEST(CmarkArena, AllocationsStartZeroedAndGrowKeepingTheirBytes) {
    CmarkArena arena;
    cmark_mem* mem = arena.mem();
    auto* zeroed = static_cast<unsigned char*>(mem->calloc(100, 3));
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(zeroed[i], 0) << i;
    }
    // Grown in place while it is the newest allocation, then moved once something follows it.
    auto* text = static_cast<char*>(mem->realloc(nullptr, 4));
    std::memcpy(text, "abc", 4);
    EXPECT_EQ(mem->realloc(text, 3 << 10), text);
    void* other = mem->calloc(1, 16);
    char* moved = static_cast<char*>(mem->realloc(text, 5 << 10));
    EXPECT_NE(moved, text);
    EXPECT_STREQ(moved, "abc");
    EXPECT_NE(static_cast<void*>(moved), other);
    EXPECT_EQ(mem->realloc(moved, 8), moved);
    mem->free(moved);
}

// A big block's text or the rendered page grows while nodes are made after
// it: each growth must not leave the old copy behind for the arena's life,
// and a freed one must not wait for the arena to go.
TEST(CmarkArena, LargeBuffersGrowWithoutLeavingCopiesAndGoWhenFreed) {
    CmarkArena arena;
    cmark_mem* mem = arena.mem();
    constexpr std::size_t kFinal = 16 << 20;
    auto* text = static_cast<char*>(mem->calloc(1, 1));
    for (std::size_t size = 2; size <= kFinal; size *= 2) {
        text = static_cast<char*>(mem->realloc(text, size));
        text[size - 1] = 'x';
        text[size / 2] = 'y';
        ASSERT_NE(mem->calloc(1, 64), nullptr);
    }
    EXPECT_EQ(text[kFinal - 1], 'x');
    EXPECT_EQ(text[kFinal / 2], 'y');
    const std::size_t held = arena.bytesHeld();
    EXPECT_LT(held, kFinal + (4 << 20)) << "copies left behind";
    mem->free(text);
    EXPECT_LE(arena.bytesHeld(), held - kFinal);
}

// The parser frees its delimiters and a block's text as it goes; their
// places serve the next allocations of their size instead of lying idle.
TEST(CmarkArena, AFreedSmallAllocationServesTheNextOfItsSizeZeroed) {
    CmarkArena arena;
    cmark_mem* mem = arena.mem();
    auto* first = static_cast<char*>(mem->calloc(1, 100));
    std::memset(first, 'x', 100);
    mem->free(first);
    EXPECT_NE(mem->calloc(1, 200), first) << "another size";
    auto* again = static_cast<char*>(mem->calloc(1, 100));
    EXPECT_EQ(again, first);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(again[i], 0) << i;
    }
    // A buffer that moved as it grew leaves its old place to be served again.
    auto* growing = static_cast<char*>(mem->realloc(nullptr, 48));
    ASSERT_NE(mem->calloc(1, 16), nullptr);
    EXPECT_NE(mem->realloc(growing, 480), growing);
    EXPECT_EQ(mem->calloc(1, 48), growing);
}

// A long document's tree fills blocks of several megabytes, which come
// from the system in large pages: every node there must start zeroed and
// keep what was written to it, up to the last byte of each block.
TEST(CmarkArena, NodesFillingBlocksOfManyMegabytesStartZeroedAndKeepTheirBytes) {
    CmarkArena arena;
    std::vector<unsigned char*> nodes;
    for (int i = 0; i < 200000; ++i) {
        auto* node = static_cast<unsigned char*>(arena.mem()->calloc(1, 120));
        for (int k = 0; k < 120; ++k) {
            ASSERT_EQ(node[k], 0) << i;
        }
        std::memset(node, i % 251, 120);
        nodes.push_back(node);
    }
    EXPECT_GE(arena.bytesHeld(), 200000u * 120u);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        ASSERT_EQ(nodes[i][0], i % 251) << i;
        ASSERT_EQ(nodes[i][119], i % 251) << i;
    }
}

TEST(CmarkArena, AKeptTextOutlivesItsArena) {
    const std::string large(CmarkArena::kLargeAllocation * 2, 'L');
    CmarkArena::Kept keptLarge;
    CmarkArena::Kept keptSmall;
    {
        CmarkArena arena;
        auto* big = static_cast<char*>(arena.mem()->calloc(1, large.size() + 1));
        std::memcpy(big, large.c_str(), large.size() + 1);
        auto* small = static_cast<char*>(arena.mem()->calloc(1, 6));
        std::memcpy(small, "small", 6);
        const std::size_t held = arena.bytesHeld();
        keptLarge = arena.keep(big);
        keptSmall = arena.keep(small);
        EXPECT_EQ(keptLarge.get(), big) << "handed over, not copied";
        EXPECT_EQ(arena.bytesHeld(), held - (large.size() + 1)) << "no longer the arena's";
        EXPECT_EQ(arena.keep(nullptr).get(), nullptr);
    }
    EXPECT_EQ(std::string(keptLarge.get()), large);
    EXPECT_STREQ(keptSmall.get(), "small");
}

TEST(CmarkArena, NestedArenasServeTheirOwnThreadInOrder) {
    CmarkArena outer;
    void* first = outer.mem()->calloc(1, 8);
    {
        CmarkArena inner;
        EXPECT_NE(inner.mem()->calloc(1, 8), nullptr);
    }
    void* second = outer.mem()->calloc(1, 8);
    EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), 32);
}

}  // namespace
}  // namespace loom
