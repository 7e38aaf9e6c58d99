/*
 * Checks ZEDEUtility's UTC date helpers: writing a Date as ISO 8601 text with millisecond
 * precision, reading back only that exact form, refusing dates that Date cannot hold, and reading
 * the current time from either the system clock or a provider that ManualNow installs. The last
 * test relies on ManualNow's destructor clearing the provider, so that system time is used again.
 */
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace {

using zedetest::utc;
using zedezedid::Date;
using zedezedid::ZEDEUtility;

// Parts below a millisecond are dropped toward the earlier instant, not rounded. So 08.005 plus
// 999 µs still writes .005, and 23:59:59.999 of 1969 plus 500 µs writes .999 rather than 1970's
// .000.
TEST(ZEDEUtilityDates, WritesUtcWithTruncatedMilliseconds) {
    const struct {
        Date date;
        const char* text;
    } rows[] = {
        {utc(2024, 1, 31, 23, 59, 59, 123), "2024-01-31T23:59:59.123Z"},
        {utc(2023, 4, 5, 6, 7, 8, 5), "2023-04-05T06:07:08.005Z"},
        {utc(2023, 4, 5, 6, 7, 8, 5) + std::chrono::microseconds(999), "2023-04-05T06:07:08.005Z"},
        {utc(1970, 1, 1), "1970-01-01T00:00:00.000Z"},
        {utc(1969, 12, 31, 23, 59, 59, 999) + std::chrono::microseconds(500), "1969-12-31T23:59:59.999Z"},
        {utc(2000, 2, 29, 12), "2000-02-29T12:00:00.000Z"},
        {utc(1999, 12, 31, 23, 59, 59, 999), "1999-12-31T23:59:59.999Z"},
        {utc(2100, 3, 1, 9, 10, 11, 90), "2100-03-01T09:10:11.090Z"},
        // The first and last instants a Date can hold.
        {Date::min(), "1677-09-21T00:12:43.145Z"},
        {Date::max(), "2262-04-11T23:47:16.854Z"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDEUtility::dateToISO8601(row.date), row.text);
    }
}

// Each rejected string differs from the accepted form in one point: no milliseconds, no Z, a space
// for T, a day February lacks, hour 24, two millisecond digits, an offset, a signed year, empty
// text, or unpadded fields.
TEST(ZEDEUtilityDates, ReadsOnlyTheExactForm) {
    EXPECT_EQ(ZEDEUtility::dateFromISO8601("2024-01-31T23:59:59.123Z"), utc(2024, 1, 31, 23, 59, 59, 123));
    EXPECT_EQ(ZEDEUtility::dateFromISO8601("1900-06-01T00:00:00.000Z"), utc(1900, 6, 1));
    for (const char* text :
         {"2024-01-31T23:59:59Z", "2024-01-31T23:59:59.123", "2024-01-31 23:59:59.123Z",
          "2024-02-30T00:00:00.000Z", "2024-01-31T24:00:00.000Z", "2024-01-31T23:59:59.12Z",
          "2024-01-31T23:59:59.123+01:00", "+024-01-31T23:59:59.123Z", "", "2024-1-031T23:59:59.123Z"}) {
        EXPECT_EQ(ZEDEUtility::dateFromISO8601(text), std::nullopt) << text;
    }
}

// The texts for 1600 and 9999 are well formed but fall outside Date's range, so the result is
// empty; 2262-01-01 still lies before Date::max.
TEST(ZEDEUtilityDates, ADateTheClockCannotHoldGivesNothing) {
    EXPECT_EQ(ZEDEUtility::dateFromISO8601("1600-01-01T00:00:00.000Z"), std::nullopt);
    EXPECT_EQ(ZEDEUtility::dateFromISO8601("9999-12-31T23:59:59.999Z"), std::nullopt);
    EXPECT_TRUE(ZEDEUtility::dateFromISO8601("2262-01-01T00:00:00.000Z"));
}

TEST(ZEDEUtilityDates, NowFollowsTheManualClock) {
    zedetest::ManualNow now;
    EXPECT_EQ(ZEDEUtility::now(), zedetest::ManualNow::kStart);
    // Moving the manual clock 1.5 seconds moves now by exactly 1500 ms from kStart, and
    // nowInMilliseconds gives that instant as a double count of milliseconds since the epoch.
    now.advance(1.5);
    EXPECT_EQ(ZEDEUtility::now(), zedetest::ManualNow::kStart + std::chrono::milliseconds(1500));
    const auto expected = std::chrono::duration<double, std::milli>(
        (zedetest::ManualNow::kStart + std::chrono::milliseconds(1500)).time_since_epoch());
    EXPECT_DOUBLE_EQ(ZEDEUtility::nowInMilliseconds(), expected.count());
}

TEST(ZEDEUtilityDates, NowIsTheSystemTimeWithoutAProvider) {
    const auto before = std::chrono::system_clock::now();
    const auto now = ZEDEUtility::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, std::chrono::system_clock::now());
}

}  // namespace
