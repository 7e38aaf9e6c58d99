#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <memory>

#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteLines.h"
#include "Application/Editor/NoteTextView.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using scrivloom::longLineBreaks;
using scrivloom::NoteLines;

// A line of `length` characters: numbered words, one space apart.
QString longLine(qsizetype length, const QString& prefix = QStringLiteral("w")) {
    QString line;
    for (int word = 0; line.size() < length; ++word) {
        line += prefix + QString::number(word) + u' ';
    }
    line.truncate(length);
    if (line.endsWith(u' ')) {
        line[line.size() - 1] = u'x';
    }
    return line;
}

TEST(LongLineBreaksTest, CutsOnlyLongLinesAtWhitespaceThatEndsACharacter) {
    struct Case {
        const char* name;
        QString line;
        qsizetype maxLength;
        std::vector<qsizetype> breaks;
    };
    const std::vector<Case> cases = {
        {"short line", QStringLiteral("aa bb cc"), 8, {}},
        {"last space of the piece", QStringLiteral("aaa bbb ccc ddd"), 8, {7}},
        {"tab counts as whitespace", QStringLiteral("aaa\tbbb\tccc"), 8, {7}},
        {"no whitespace", QString(40, u'a'), 8, {}},
        {"first space after a long word", QStringLiteral("aaaaaaaaaaaa bb"), 8, {12}},
        {"not before a combining mark", QString::fromUtf16(u"aaaaa \u0301bb cc dd"), 8, {9}},
        {"not before a joiner", QString::fromUtf16(u"aaaaa \u200dbb cc dd"), 8, {9}},
        {"several pieces", QStringLiteral("aaa bbb ccc ddd eee fff"), 8, {7, 15}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(longLineBreaks(c.line, c.maxLength), c.breaks) << c.name;
    }
}

class NoteLinesTest : public ::testing::Test {
protected:
    NoteLinesTest() { view.resize(500, 300); }
    void setText(const QString& text) {
        view.replaceAllText(text);
        view.document()->clearUndoRedoStacks();
    }
    // The caret at `position`, then a key as typed.
    void type(int position, Qt::Key key, const QString& text = QString()) {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        view.setTextCursor(cursor);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&view, &press);
    }
    // The position of the separator before the second block.
    int firstJoin() const { return view.document()->firstBlock().next().position() - 1; }

    editor_test::EditorSettings settings;
    scrivloom::NoteTextView view;
    const NoteLines& lines = view.lines();
};

TEST_F(NoteLinesTest, LongLineIsHeldInShortBlocksAndReadsBackWhole) {
    const QString note = QStringLiteral("first\n") + longLine(30000) + QStringLiteral("\nlast\n");
    setText(note);
    EXPECT_TRUE(lines.hasJoinedBlocks());
    EXPECT_GT(view.document()->blockCount(), 8);
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
        EXPECT_LE(block.length(), 2 * NoteLines::kMaxBlockLength);
    }
    EXPECT_EQ(view.string(), note);
    EXPECT_EQ(view.textIn(3, 20000), note.mid(3, 20000));
    EXPECT_EQ(lines.lineCount(), 3);
    const QTextBlock last = view.document()->lastBlock().previous();
    EXPECT_EQ(last.text(), QStringLiteral("last"));
    EXPECT_EQ(lines.lineNumber(last), 3);
    EXPECT_EQ(lines.lineBlock(3), last);
    const int deep = 6 + 25000;
    EXPECT_EQ(lines.lineNumber(view.document()->findBlock(deep)), 2);
    EXPECT_EQ(lines.column(deep), 25001);
}

TEST_F(NoteLinesTest, CarriageReturnBreaksSurviveLongLines) {
    const QString note = longLine(10000) + QStringLiteral("\r\nnext\r\n");
    setText(note);
    EXPECT_EQ(view.string(), note);
}

TEST_F(NoteLinesTest, ReturnInsideALongLineStartsALineOfItsOwn) {
    const QString line = longLine(10000);
    setText(line);
    const int join = firstJoin();
    type(join + 3, Qt::Key_Return, QStringLiteral("\r"));
    QString expected = line;
    expected.insert(join + 3, u'\n');
    EXPECT_EQ(view.string(), expected);
    EXPECT_EQ(lines.lineCount(), 2);
    view.undo();
    EXPECT_EQ(view.string(), line);
}

TEST_F(NoteLinesTest, DeletingTheHiddenWhitespaceJoinsLikeDeletingASpace) {
    const QString line = longLine(10000);
    setText(line);
    const int join = firstJoin();
    ASSERT_EQ(line[join], u' ');
    type(join + 1, Qt::Key_Backspace);
    QString expected = line;
    expected.remove(join, 1);
    EXPECT_EQ(view.string(), expected);
    view.undo();
    EXPECT_EQ(view.string(), line);
    EXPECT_EQ(lines.lineCount(), 1);
}

TEST_F(NoteLinesTest, PastedLinesInsideALongLineStayLines) {
    const QString line = longLine(10000);
    setText(line);
    const int join = firstJoin();
    QTextCursor cursor(view.document());
    cursor.setPosition(join + 2);
    view.setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    view.paste();
    QString expected = line;
    expected.insert(join + 2, QStringLiteral("one\ntwo"));
    EXPECT_EQ(view.string(), expected);
    EXPECT_EQ(lines.lineCount(), 2);
}

TEST_F(NoteLinesTest, CopiedSelectionKeepsTheWhitespaceBetweenBlocks) {
    const QString line = longLine(10000);
    setText(line);
    const int join = firstJoin();
    QTextCursor cursor(view.document());
    cursor.setPosition(join - 5);
    cursor.setPosition(join + 5, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(join - 5, 10));
}

TEST_F(NoteLinesTest, GoToLineAndIndentActOnWholeLines) {
    setText(longLine(10000) + QStringLiteral("\nsecond"));
    view.moveCaretToLine(2);
    EXPECT_EQ(view.textCursor().block().text(), QStringLiteral("second"));
    view.indentLine(firstJoin() + 10, scrivloom::IndentStyle::DashItem);
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("    - w0 w1")))
        << view.string().left(20).toStdString();
    EXPECT_TRUE(view.string().endsWith(QStringLiteral("\nsecond")));
}

TEST_F(NoteLinesTest, RulerNumbersLinesNotBlocks) {
    setText(QStringLiteral("one\n") + longLine(3 * NoteLines::kMaxBlockLength) + QStringLiteral("\nthree"));
    view.setWrapsText(false);
    auto* ruler = new scrivloom::LineNumbersRulerView(&view);
    ruler->show();
    std::vector<int> numbers;
    for (const auto& label : ruler->visibleLabels()) {
        numbers.push_back(label.number);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
}

TEST_F(NoteLinesTest, LinkAfterTheHiddenWhitespaceIsFound) {
    // Only a space before a word makes a link: a line break in its place would not.
    scrivloom::customLinkRules = {
        {QStringLiteral("(?<= )w(\\d+)"), QStringLiteral("https://t.example/{{1}}")}};
    const QString line = longLine(10000);
    setText(line);
    const QTextBlock block = view.document()->firstBlock().next();
    const auto& links = view.highlighter().links(block);
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links[0].start, 0);
    const QString word = block.text().section(u' ', 0, 0);
    EXPECT_EQ(links[0].url, QStringLiteral("https://t.example/") + word.mid(1));
}

}  // namespace
