/*
 * Checks three status-bar formatters: columnAt turns a character offset in a line into a column
 * counted from one, cursorStatus shows the caret and an optional selection end, and
 * abbreviatedDuration shows a number of seconds in its largest unit.
 */
#include <gtest/gtest.h>

#include "Application/Editor/CursorStatus.h"
#include "Application/Editor/StatisticsText.h"

namespace {

TEST(CursorStatus, ColumnsCountCharactersFromOne) {
    struct Case {
        const char16_t* line;
        qsizetype offset;
        qsizetype column;
    };
    // Offsets are clamped: 9 past "abc" gives column 4 and -2 gives column 1. In the accented
    // line, "e" plus the combining accent take 2 UTF-16 units and the flag takes 4, so offset 6
    // has two visible characters before it and gives column 3. A tab counts as a single column.
    const Case cases[] = {
        {u"", 0, 1},
        {u"abc", 0, 1},
        {u"abc", 3, 4},
        {u"abc", 9, 4},
        {u"abc", -2, 1},
        // A letter with a combining accent and a flag are one column each.
        {u"e\u0301\U0001F1EB\U0001F1F7x", 6, 3},
        {u"e\u0301\U0001F1EB\U0001F1F7x", 7, 4},
        {u"tab\there", 4, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrivloom::columnAt(QString::fromUtf16(c.line), c.offset), c.column)
            << QString::fromUtf16(c.line).toStdString() << " @" << c.offset;
    }
}

TEST(CursorStatus, ShowsTheCaretAndTheSelectionsEnd) {
    EXPECT_EQ(scrivloom::cursorStatus({1, 1}), QStringLiteral("Line: 1:1"));
    EXPECT_EQ(scrivloom::cursorStatus({2, 3}), QStringLiteral("Line: 2:3"));
    // With a selection end, the caret's line:column comes first, then an arrow, then the end's
    // line:column.
    EXPECT_EQ(scrivloom::cursorStatus({1, 2}, scrivloom::TextPlace{12, 40}),
              QString::fromUtf16(u"Line: 1:2 → 12:40"));
}

TEST(AbbreviatedDuration, ShowsTheLargestUnitRounded) {
    struct Case {
        double seconds;
        const char* expected;
    };
    // Values round to the nearest whole unit: 59.6s rounds to 60s and shows as "1m", and 90s is
    // 1.5m and rounds to "2m". Negative and NaN inputs both give "0s".
    const Case cases[] = {
        {0, "0s"},
        {0.4, "0s"},
        {0.6, "1s"},
        {45, "45s"},
        {59.6, "1m"},
        {60, "1m"},
        {90, "2m"},
        {3599, "1h"},
        {7200, "2h"},
        {86400 * 3 + 100, "3d"},
        {-5, "0s"},
        {std::nan(""), "0s"},
        {238.0 / 238 * 60, "1m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrivloom::abbreviatedDuration(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
    }
}

}  // namespace
