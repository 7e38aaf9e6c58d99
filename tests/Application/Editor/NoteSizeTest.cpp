#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Application/Editor/NoteSize.h"

namespace {

struct SizeRow {
    std::uint64_t bytes;
    std::string said;
};

// A size is never said larger than it is: a text one byte over the limit
// must not read as a tenth of a megabyte over it, and a figure rounded down
// carries the exact count, so it never reads as the limit itself.
TEST(SizeForPerson, SaysNoMoreThanTheTextHoldsAndTheExactCountWhereItRoundsDown) {
    const SizeRow rows[] = {
        {0, "0 bytes"},
        {999'999, "999999 bytes"},
        {1'000'000, "1 MB"},
        {100'000'000, "100 MB"},
        {100'000'001, "100.0 MB (100,000,001 bytes)"},
        {100'099'999, "100.0 MB (100,099,999 bytes)"},
        {100'100'000, "100.1 MB"},
        {104'857'600, "104.8 MB (104,857,600 bytes)"},
        {2'500'000'000, "2500 MB"},
    };
    for (const SizeRow& row : rows) {
        EXPECT_EQ(scrivloom::sizeForPerson(row.bytes), row.said) << row.bytes;
    }
}

TEST(SizeForPerson, ARefusalOneByteOverTheLimitSaysBothFigures) {
    EXPECT_EQ(scrivloom::oversizeChangeRefusal(scrivloom::kLargestNote + 1).toStdString(),
              "The note would hold 100.0 MB (100,000,001 bytes), more than the 100 MB a note may hold, so it "
              "was left as it is.");
}

}  // namespace
