#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    text = static_cast<char*>(mem->realloc(text, 3 << 20));
    EXPECT_STREQ(text, "abc");
    void* other = mem->calloc(1, 16);
    char* moved = static_cast<char*>(mem->realloc(text, 5 << 20));
    EXPECT_NE(moved, text);
    EXPECT_STREQ(moved, "abc");
    EXPECT_NE(static_cast<void*>(moved), other);
    EXPECT_EQ(mem->realloc(moved, 8), moved);
    mem->free(moved);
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
