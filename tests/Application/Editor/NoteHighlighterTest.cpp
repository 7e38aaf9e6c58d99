/*
 * Tests the note highlighter through a NoteTextView. The fixture sets one custom link rule and
 * sizes the view, and each test fills the note with replaceWhole. grab() draws the view, and
 * links() is then asked for the link matches of one line. The tests check that drawing highlights
 * only the lines in view, that a keystroke highlights only nearby lines again, that links become
 * underlined formats, that a match can cross a line break, and that detection and rule changes
 * take effect.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextLayout>

#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteTextView.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using editor_test::EditorSettings;

class NoteHighlighterTest : public ::testing::Test {
protected:
    NoteHighlighterTest() {
        scrivloom::customLinkRules = {
            {QStringLiteral("PRJ-(\\d+)"), QStringLiteral("https://tracker/{{1}}")}};
        // A fixed size keeps the lines in view few against the 5000 lines of the note.
        view.resize(500, 300);
    }
    QTextBlock line(int number) { return view.document()->findBlockByNumber(number); }

    // It is declared before the view, so it is built before it and destroyed after it.
    EditorSettings settings;
    scrivloom::NoteTextView view;
};

TEST_F(NoteHighlighterTest, DrawingHighlightsOnlyTheLinesInView) {
    QString text;
    for (int i = 0; i < 5000; ++i) {
        text += QStringLiteral("line %1 with PRJ-%1\n").arg(i);
    }
    view.note().replaceWhole(text);
    view.grab();
    // The count is read after grab(), so it covers the lines highlighted for drawing.
    const long long drawn = view.highlighter().highlightedLines();
    EXPECT_GT(drawn, 3);
    EXPECT_LT(drawn, 100) << "lines out of view wait until they are shown";

    const auto& links = view.highlighter().links(line(4000));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].url, QStringLiteral("https://tracker/4000"));
}

TEST_F(NoteHighlighterTest, AKeystrokeHighlightsAgainOnlyTheLinesAroundIt) {
    QString text;
    for (int i = 0; i < 200; ++i) {
        text += QStringLiteral("line PRJ-%1\n").arg(i);
    }
    view.note().replaceWhole(text);
    view.grab();
    QTextCursor cursor(line(5));
    cursor.movePosition(QTextCursor::EndOfBlock);
    view.setTextCursor(cursor);
    const long long before = view.highlighter().highlightedLines();
    editor_test::type(&view, QStringLiteral("7"));
    view.grab();
    const long long again = view.highlighter().highlightedLines() - before;
    EXPECT_GE(again, 1);
    // At most the edited line plus kContextLines on each side of it.
    EXPECT_LE(again, 2 * scrivloom::NoteHighlighter::kContextLines + 1);
    EXPECT_EQ(view.highlighter().links(line(5))[0].url, QStringLiteral("https://tracker/57"));
}

TEST_F(NoteHighlighterTest, LinksAreDrawnAsFormatsOfTheirLines) {
    view.note().replaceWhole(QStringLiteral("plain\nsee PRJ-7 now"));
    view.grab();
    const QList<QTextLayout::FormatRange> formats = line(1).layout()->formats();
    ASSERT_EQ(formats.size(), 1);
    // In "see PRJ-7 now" the match starts at index 4, and "PRJ-7" is 5 units long.
    EXPECT_EQ(formats[0].start, 4);
    EXPECT_EQ(formats[0].length, 5);
    EXPECT_TRUE(formats[0].format.fontUnderline());
    EXPECT_TRUE(line(0).layout()->formats().isEmpty());

    editor_test::type(&view, QStringLiteral("x"));  // the caret is at the end: "nowx"
    QTextCursor cursor(line(1));
    cursor.setPosition(line(1).position() + 4);
    cursor.setPosition(line(1).position() + 9, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("nothing"));
    view.grab();
    EXPECT_TRUE(line(1).layout()->formats().isEmpty()) << "a link that went away loses its look";
}

TEST_F(NoteHighlighterTest, AMatchOverALineBreakLinksBothParts) {
    // "\\s+" also matches the line break, so one match spans both lines, and its second part,
    // "end", is 3 long.
    scrivloom::customLinkRules = {{QStringLiteral("begin\\s+end"), QStringLiteral("x:{{0}}")}};
    view.note().replaceWhole(QStringLiteral("one begin\nend two"));
    ASSERT_EQ(view.highlighter().links(line(0)).size(), 1u);
    ASSERT_EQ(view.highlighter().links(line(1)).size(), 1u);
    EXPECT_EQ(view.highlighter().links(line(1))[0].length, 3);
}

TEST_F(NoteHighlighterTest, DetectedLinksComeAndGoWithLinkDetection) {
    view.note().replaceWhole(QStringLiteral("visit https://example.org today"));
    // A plain URL is linked only once detectLinks() has been called.
    EXPECT_TRUE(view.highlighter().links(line(0)).empty());
    view.detectLinks();
    ASSERT_EQ(view.highlighter().links(line(0)).size(), 1u);
    EXPECT_EQ(view.highlighter().links(line(0))[0].url, QStringLiteral("https://example.org"));
    view.removeDetectedLinks();
    EXPECT_TRUE(view.highlighter().links(line(0)).empty());
}

TEST_F(NoteHighlighterTest, NewRulesTakeEffectAtTheNextHighlight) {
    view.note().replaceWhole(QStringLiteral("ticket ABC"));
    EXPECT_TRUE(view.highlighter().links(line(0)).empty());
    scrivloom::customLinkRules = {{QStringLiteral("ABC"), QStringLiteral("abc:")}};
    // The rule set after the text was highlighted counts once invalidateAll has the lines
    // highlighted again.
    view.highlighter().invalidateAll();
    EXPECT_EQ(view.highlighter().links(line(0)).size(), 1u);
}

}  // namespace
