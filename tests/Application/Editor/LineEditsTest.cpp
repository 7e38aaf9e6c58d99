/*
 * Checks the pure line-editing helpers: each case gives a text and an offset to indentLine,
 * outdentLine or wrapSelection and compares the TextEdit it answers (an offset, a length to
 * replace and the text to insert) and, when wrapping, the caret placed afterwards.
 */
#include <gtest/gtest.h>

#include "Application/Editor/LineEdits.h"

namespace {

using scrivloom::IndentStyle;
using scrivloom::TextEdit;

TEST(IndentLine, PutsTheIndentOfItsStyleAtTheStartOfTheLineThatHoldsTheOffset) {
    struct Case {
        const char16_t* text;
        qsizetype offset;
        IndentStyle style;
        TextEdit expected;
    };
    // CR LF counts as one break: offset 2, between CR and LF, still belongs to the line at 0,
    // while offset 3 starts the next line. Offset 99, past the end of "last\n", lands at 5, the
    // empty last line.
    const Case cases[] = {
        {u"first\nsecond", 8, IndentStyle::Spaces, {6, 0, QStringLiteral("    ")}},
        {u"first\nsecond", 0, IndentStyle::DashItem, {0, 0, QStringLiteral("    - ")}},
        {u"first\nsecond", 5, IndentStyle::BulletItem, {0, 0, QStringLiteral("    * ")}},
        {u"a\r\nb", 2, IndentStyle::Spaces, {0, 0, QStringLiteral("    ")}},
        {u"a\r\nb", 3, IndentStyle::Spaces, {3, 0, QStringLiteral("    ")}},
        {u"a\vb", 2, IndentStyle::Spaces, {2, 0, QStringLiteral("    ")}},
        {u"a\fb", 2, IndentStyle::Spaces, {2, 0, QStringLiteral("    ")}},
        {u"a\u0085b\u2028c", 4, IndentStyle::Spaces, {4, 0, QStringLiteral("    ")}},
        {u"a\u2029b", 2, IndentStyle::Spaces, {2, 0, QStringLiteral("    ")}},
        {u"", 0, IndentStyle::Spaces, {0, 0, QStringLiteral("    ")}},
        {u"last\n", 99, IndentStyle::Spaces, {5, 0, QStringLiteral("    ")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrivloom::indentLine(QString::fromUtf16(c.text), c.offset, c.style), c.expected)
            << QString::fromUtf16(c.text).toStdString() << " @" << c.offset;
    }
}

TEST(OutdentLine, RemovesTheLongestRunOfUpToFourSpacesOrOneMarker) {
    struct Case {
        const char16_t* text;
        qsizetype offset;
        std::optional<TextEdit> expected;
    };
    // Only spaces or a single dash or star are removed, so "- item" loses just its dash (length 1)
    // and five spaces lose four. A tab or a letter first answers nullopt rather than an empty
    // edit.
    const Case cases[] = {
        {u"  two spaces", 5, TextEdit{0, 2, {}}},
        {u"     five spaces", 0, TextEdit{0, 4, {}}},
        {u"x\n   three", 4, TextEdit{2, 3, {}}},
        {u" one", 0, TextEdit{0, 1, {}}},
        {u"- item", 3, TextEdit{0, 1, {}}},
        {u"* item", 3, TextEdit{0, 1, {}}},
        {u"letter first", 3, std::nullopt},
        {u"\ttab", 0, std::nullopt},
        {u"", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrivloom::outdentLine(QString::fromUtf16(c.text), c.offset), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(WrapSelection, SurroundsTheSelectionOrInsertsThePairAroundTheCaret) {
    // An empty selection inserts both markers and puts the caret between them: 1 plus the
    // two-character bold marker gives 3, and 0 plus 1 gives 1 for italic. A selection of 4 at
    // offset 4 leaves the caret after the closing marker, at 10.
    const auto bold = scrivloom::wrapSelection(1, 0, u"", scrivloom::kBoldMarker);
    EXPECT_EQ(bold.edit, (TextEdit{1, 0, QStringLiteral("****")}));
    EXPECT_EQ(bold.caret, 3);
    const auto italic = scrivloom::wrapSelection(4, 4, u"word", scrivloom::kItalicMarker);
    EXPECT_EQ(italic.edit, (TextEdit{4, 4, QStringLiteral("_word_")}));
    EXPECT_EQ(italic.caret, 10);
    const auto emptyItalic = scrivloom::wrapSelection(0, 0, u"", scrivloom::kItalicMarker);
    EXPECT_EQ(emptyItalic.edit.text, QStringLiteral("__"));
    EXPECT_EQ(emptyItalic.caret, 1);
}

}  // namespace
