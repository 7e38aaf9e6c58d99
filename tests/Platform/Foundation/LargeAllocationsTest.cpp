#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Platform/Foundation/LargeAllocations.h"

namespace {

// The resident memory of this process, in megabytes.
double residentMB() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * 4096 / (1024 * 1024);
}

// Texts of a long note freed one after another, each a little shorter than
// the one before (as a note's texts are after a command that shortens it),
// are memory the system has back as each is freed, not memory the process
// keeps for later.
TEST(LargeAllocations, EachLargeBlockFreedIsGivenBack) {
    platform::keepLargeAllocationsApart();
    for (const std::size_t megabytes : {24, 20, 16}) {
        SCOPED_TRACE(megabytes);
        const std::size_t size = megabytes << 20;
        const double before = residentMB();
        auto* block = static_cast<char*>(std::malloc(size));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, size);
        EXPECT_GE(residentMB() - before, double(megabytes) * 0.9);
        std::free(block);
        EXPECT_LT(residentMB() - before, 2) << "the freed block stayed resident";
    }
}

}  // namespace
