/*
 * Checks pastingAroundLines against a table: the clipboard goes before or after each line, the
 * lines are joined by a line feed with none at the end, and an empty text still counts as one
 * line.
 */
#include <gtest/gtest.h>

#include "Application/Commands/PasteAroundLines.h"

namespace {

using scrivloom::LinePlace;
using scrivloom::pastingAroundLines;

TEST(PasteAroundLines, TheClipboardGoesAroundEveryLineWithoutAFinalLineFeed) {
    struct Case {
        const char16_t* text;
        const char16_t* clipboard;
        LinePlace place;
        const char16_t* expected;
    };
    // A CR LF counts as two breaks, so "a\r\nb" gives three lines with an empty middle one;
    // U+2028, U+0085 and a lone CR each end a line and come back as LF.
    const Case cases[] = {
        {u"a\nb", u"x", LinePlace::After, u"ax\nbx"},
        {u"a\nb\nc", u",", LinePlace::After, u"a,\nb,\nc,"},
        {u"a\nb", u"- ", LinePlace::Before, u"- a\n- b"},
        {u"", u",", LinePlace::After, u","},
        {u"a\n", u"x", LinePlace::After, u"ax\nx"},
        {u"a\r\nb", u"x", LinePlace::After, u"ax\nx\nbx"},
        {u"a\u2028b\u0085c\rd", u"!", LinePlace::After, u"a!\nb!\nc!\nd!"},
        {u"a\nb", u"", LinePlace::Before, u"a\nb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pastingAroundLines(QString::fromUtf16(c.text), QString::fromUtf16(c.clipboard), c.place),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
    }
}

}  // namespace
