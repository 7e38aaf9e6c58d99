#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Foundation/HugePages.h"

namespace {

constexpr std::size_t kBlock = std::size_t(2) << 20;

// The kernel's flags of the mapping that holds `address` ("hg" marks a range
// advised for 2 MiB pages), from /proc/self/smaps.
std::string flagsAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= at && at < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line;
        }
    }
    return {};
}

bool advised(const void* address) {
    return flagsAt(address).find(" hg") != std::string::npos;
}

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
    ASSERT_FALSE(flagsAt(mapping.start).empty());
    // A buffer that starts and ends inside blocks: only the blocks it covers
    // whole are advised, never memory beyond it.
    platform::adviseHugePages(mapping.start + 100, 5 * kBlock);
    EXPECT_FALSE(advised(mapping.start));
    EXPECT_TRUE(advised(mapping.start + kBlock));
    EXPECT_TRUE(advised(mapping.start + 4 * kBlock));
    EXPECT_FALSE(advised(mapping.start + 5 * kBlock));
}

TEST(HugePages, LeavesSmallBuffersAlone) {
    const Mapping mapping(4);
    ASSERT_NE(mapping.raw, MAP_FAILED);
    platform::adviseHugePages(mapping.start, kBlock + kBlock / 2);
    platform::adviseHugePages(mapping.start + 2 * kBlock, 0);
    EXPECT_FALSE(advised(mapping.start));
    EXPECT_FALSE(advised(mapping.start + 2 * kBlock));
}

}  // namespace
