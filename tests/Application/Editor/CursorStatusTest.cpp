#include <gtest/gtest.h>

#include "Application/Editor/CursorStatus.h"
#include "Application/Editor/StatisticsText.h"

namespace {

TEST(CursorStatus, CountsLinesAndColumnsInCharactersFromOne) {
    struct Case {
        const char16_t* text;
        qsizetype start;
        qsizetype length;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"", 0, 0, u"Line: 1:1"},
        {u"ab\ncd", 0, 0, u"Line: 1:1"},
        {u"ab\ncd", 5, 0, u"Line: 2:3"},
        {u"ab\ncd", 3, 0, u"Line: 2:1"},
        {u"ab\ncd", 1, 3, u"Line: 1:2 → 2:2"},
        {u"ab\ncd", 0, 5, u"Line: 1:1 → 2:3"},
        // "\r\n" is one character and one line break.
        {u"a\r\nb", 4, 0, u"Line: 2:2"},
        // A lone "\r", a next-line and a paragraph separator break lines too.
        {u"a\rb\u0085c\u2029d", 7, 0, u"Line: 4:2"},
        // A letter with a combining accent and a flag are one column each.
        {u"e\u0301\U0001F1EB\U0001F1F7x", 5, 0, u"Line: 1:3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrivloom::cursorStatus(QString::fromUtf16(c.text), c.start, c.length),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString() << " @" << c.start << "+" << c.length;
    }
}

TEST(CursorStatus, AnswersNothingForARangeOutsideTheText) {
    EXPECT_FALSE(scrivloom::cursorStatus(u"abc", 4, 0));
    EXPECT_FALSE(scrivloom::cursorStatus(u"abc", 2, 2));
    EXPECT_FALSE(scrivloom::cursorStatus(u"abc", -1, 0));
    EXPECT_FALSE(scrivloom::cursorStatus(u"abc", 0, -1));
}

TEST(AbbreviatedDuration, ShowsTheLargestUnitRounded) {
    struct Case {
        double seconds;
        const char* expected;
    };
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
