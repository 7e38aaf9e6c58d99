/*
 * Tests that a note line too long for one document block is held as several short blocks and still
 * reads, numbers, edits and undoes as one line. longLineCuts picks where a line is cut: at
 * whitespace that ends a character when it can, else between characters. The NoteLinesTest fixture
 * loads text into a NoteTextView, drives it with key events, clipboard actions, slot calls and
 * undo or redo, and compares the note's text with a QString edited the same way.
 * offsetsFollowTheBlocks is the shared check after edits: each block's document positions must map
 * to note offsets, and back, by counting the separators that stand for no unit of the note.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <functional>
#include <memory>
#include <set>

#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/LongLineCuts.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteLines.h"
#include "Application/Editor/NoteTextView.h"
#include "Platform/Text/Graphemes.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using editor_test::hexLine;
using editor_test::longLine;
using scrivloom::LineCut;
using scrivloom::longLineCuts;
using scrivloom::NoteLines;

// A line of about `length` units of characters that each take several:
// letters under combining marks, emoji (surrogate pairs, joined families,
// skin tones, flags) and Hangul syllables spelt in jamo, without whitespace.
QString clusterLine(qsizetype length) {
    // Each entry is one character made of several UTF-16 units: a letter with two combining marks
    // (3), a surrogate pair (2), a family joined by zero-width joiners (11), a hand with a skin
    // tone (4), two regional-indicator pairs (8), three jamo (3) and a consonant with a vowel sign
    // (2).
    const QString characters[] = {
        QString::fromUtf16(u"e\u0301\u0323"),
        QString::fromUtf16(u"\U0001F600"),
        QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
        QString::fromUtf16(u"\U0001F44D\U0001F3FD"),
        QString::fromUtf16(u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"),
        QString::fromUtf16(u"\u1100\u1161\u11A8"),
        QString::fromUtf16(u"\u0928\u093F"),
    };
    QString line;
    // The loop stops once the length is reached, so the line may overshoot `length` by part of one
    // character. The index (i * 5 + i / 3) % 7 runs 0, 5, 3, 2, 0, … for i = 0..4, so neighbours
    // mostly differ and every entry is used.
    for (int i = 0; line.size() < length; ++i) {
        line += characters[(i * 5 + i / 3) % std::size(characters)];
    }
    return line;
}

// Whether every cut of `line` lies at a start of a character, and no piece
// is longer than `maxLength`.
testing::AssertionResult cutsFit(QStringView line, const std::vector<LineCut>& cuts, qsizetype maxLength) {
    // The offsets where a character starts, put in a set so each cut can be looked up.
    const std::vector<qsizetype> boundaries = platform::graphemeBoundaries(line);
    const std::set<qsizetype> starts(boundaries.begin(), boundaries.end());
    qsizetype start = 0;
    for (const LineCut& cut : cuts) {
        // Each piece runs from `start` to the cut. It must be non-empty and no longer than
        // `maxLength`, so cuts must also strictly increase.
        if (cut.at - start > maxLength || cut.at <= start) {
            return testing::AssertionFailure() << "a piece of " << cut.at - start << " units at " << start;
        }
        // A whitespace cut drops the unit at `cut.at`, so both that unit and the one after must
        // start characters. A space followed by a combining mark fails here, because the mark does
        // not start a character.
        if (!starts.contains(cut.at) || (cut.atWhitespace && !starts.contains(cut.at + 1))) {
            return testing::AssertionFailure() << "a cut inside a character at " << cut.at;
        }
        // The next piece starts after the dropped whitespace. For "aaa bbb ccc ddd" with {7,
        // true}, the pieces are 0..7 and 8..15, both within 8.
        start = cut.at + (cut.atWhitespace ? 1 : 0);
    }
    // The tail after the last cut is checked too; with no cuts, the whole line must fit.
    if (line.size() - start > maxLength) {
        return testing::AssertionFailure() << "a last piece of " << line.size() - start << " units";
    }
    return testing::AssertionSuccess();
}

TEST(LongLineCutsTest, CutsLongLinesAtWhitespaceThatEndsACharacterElseBetweenCharacters) {
    struct Case {
        const char* name;
        QString line;
        qsizetype maxLength;
        std::vector<LineCut> cuts;
    };
    // In "whitespace only in the first half", the only space is at 2, so a cut between characters
    // at 8 is expected instead. Three marked letters of 3 units each are cut at 6 under a limit of
    // 8, and three pairs are cut at 6 under 7. In the last case, the case name treats the whole
    // string as one character of 11 units; the cut at 7 comes after the a and three pairs, so no
    // pair is split.
    const std::vector<Case> cases = {
        {"short line", QStringLiteral("aa bb cc"), 8, {}},
        {"last space of the piece", QStringLiteral("aaa bbb ccc ddd"), 8, {{7, true}}},
        {"tab counts as whitespace", QStringLiteral("aaa\tbbb\tccc"), 8, {{7, true}}},
        {"no whitespace", QString(20, u'a'), 8, {{8, false}, {16, false}}},
        {"a long word is cut, not left whole", QStringLiteral("aaaaaaaaaaaa bb"), 8, {{8, false}}},
        {"not before a combining mark", QString::fromUtf16(u"aaaaa \u0301bb cc dd"), 8, {{8, false}}},
        {"not before a joiner", QString::fromUtf16(u"aaaaa \u200dbb cc dd"), 8, {{8, false}}},
        {"several pieces", QStringLiteral("aaa bbb ccc ddd eee fff"), 8, {{7, true}, {15, true}}},
        {"whitespace only in the first half", QStringLiteral("aa bbbbbbbbbbbb"), 8, {{8, false}}},
        {"between marked letters",
         QString::fromUtf16(u"e\u0301\u0323e\u0301\u0323e\u0301\u0323"),
         8,
         {{6, false}}},
        {"between surrogate pairs",
         QString::fromUtf16(u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"),
         7,
         {{6, false}}},
        {"a character longer than a piece, never inside a pair",
         QString::fromUtf16(u"a\U0001D165\U0001D165\U0001D165\U0001D165\U0001D165"),
         8,
         {{7, false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(longLineCuts(c.line, c.maxLength), c.cuts) << c.name;
    }
}

TEST(LongLineCutsTest, EveryPieceFitsAndEveryCutIsAtTheStartOfACharacter) {
    const std::vector<std::pair<const char*, QString>> lines = {
        {"hex", hexLine(300000)},
        {"combining marks and emoji", clusterLine(300000)},
        {"words", longLine(300000)},
        {"hex between words", longLine(5000) + hexLine(100000) + QStringLiteral(" ") + longLine(5000)},
    };
    for (const auto& [name, line] : lines) {
        // Each line is cut both under a small limit and under the block limit the editor uses.
        for (const qsizetype maxLength : {qsizetype(64), NoteLines::kMaxBlockLength}) {
            EXPECT_TRUE(cutsFit(line, longLineCuts(line, maxLength), maxLength))
                << name << " in " << maxLength;
        }
    }
}

class NoteLinesTest : public ::testing::Test {
protected:
    NoteLinesTest() { view.resize(500, 300); }
    // Clearing the undo stacks makes the undo loops in the tests stop at the loaded text rather
    // than undo the load itself.
    void setText(const QString& text) {
        view.note().replaceWhole(text);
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
    // The caret at `position`, then `count` presses of a key.
    void press(int position, Qt::Key key, int count = 1) {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        view.setTextCursor(cursor);
        for (int i = 0; i < count; ++i) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&view, &event);
        }
    }
    // Whether the offsets agree with a count of the silent separators, block
    // by block, both ways, and no block is longer than an edit may make it.
    testing::AssertionResult offsetsFollowTheBlocks() const {
        int silent = 0;
        for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
            // A continuing block with a null joinedBy was cut between characters, so its separator
            // stands for no unit of the note. One joined by whitespace stands for that whitespace
            // unit and counts as a unit.
            const bool afterSilent = NoteLines::continuesLine(block) && NoteLines::joinedBy(block).isNull();
            silent += afterSilent ? 1 : 0;
            const int start = block.position();
            const int end = start + block.length() - 1;
            if (lines.offsetOf(start) != start - silent || lines.offsetOf(end) != end - silent) {
                return testing::AssertionFailure()
                       << "offsets of block " << block.blockNumber() << " are " << lines.offsetOf(start)
                       << ".." << lines.offsetOf(end) << ", not " << start - silent << ".." << end - silent;
            }
            // The offset of a silent separator is first the end of the block before it.
            if (lines.positionOf(start - silent) != start - (afterSilent ? 1 : 0)) {
                return testing::AssertionFailure() << "block " << block.blockNumber() << " starts at "
                                                   << lines.positionOf(start - silent);
            }
            // Edits may leave a block longer than kMaxBlockLength, but never longer than
            // kLongestBlock.
            if (block.length() - 1 > NoteLines::kLongestBlock) {
                return testing::AssertionFailure()
                       << "block " << block.blockNumber() << " holds " << block.length() - 1 << " units";
            }
        }
        return testing::AssertionSuccess();
    }

    // `settings` is declared before `view`, so it is built first and outlives the view.
    editor_test::EditorSettings settings;
    scrivloom::NoteTextView view;
    // Bound to the view's own NoteLines; valid because `view` is declared and built before it.
    const NoteLines& lines = view.lines();
};

TEST_F(NoteLinesTest, LongLineIsHeldInShortBlocksAndReadsBackWhole) {
    const QString note = QStringLiteral("first\n") + longLine(30000) + QStringLiteral("\nlast\n");
    setText(note);
    EXPECT_TRUE(lines.hasJoinedBlocks());
    // The 30000-unit line must have been spread over many blocks.
    EXPECT_GT(view.document()->blockCount(), 8);
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
        EXPECT_LE(block.length(), 2 * NoteLines::kMaxBlockLength);
    }
    EXPECT_EQ(view.note().text(), note);
    // Reading by offset and length across the hidden joins gives the note's own units.
    EXPECT_EQ(view.textIn(3, 20000), note.mid(3, 20000));
    EXPECT_EQ(lines.lineCount(), 3);
    const QTextBlock last = view.document()->lastBlock().previous();
    EXPECT_EQ(last.text(), QStringLiteral("last"));
    EXPECT_EQ(lines.lineNumber(last), 3);
    EXPECT_EQ(lines.lineBlock(3), last);
    // "first\n" is 6 units, so this lies 25000 units into the long line. Cuts at whitespace leave
    // positions equal to offsets, so the position can be used directly, and the 1-based column is
    // 25001.
    const int deep = 6 + 25000;
    EXPECT_EQ(lines.lineNumber(view.document()->findBlock(deep)), 2);
    EXPECT_EQ(lines.column(deep), 25001);
}

TEST_F(NoteLinesTest, CarriageReturnBreaksSurviveLongLines) {
    const QString note = longLine(10000) + QStringLiteral("\r\nnext\r\n");
    setText(note);
    EXPECT_EQ(view.note().text(), note);
}

TEST_F(NoteLinesTest, ReturnInsideALongLineStartsALineOfItsOwn) {
    const QString line = longLine(10000);
    setText(line);
    const int join = firstJoin();
    // Whitespace cuts keep positions equal to offsets, so the expected break goes in at the same
    // index of the note. The typed break counts as a line, but the hidden join does not, giving 2.
    type(join + 3, Qt::Key_Return, QStringLiteral("\r"));
    QString expected = line;
    expected.insert(join + 3, u'\n');
    EXPECT_EQ(view.note().text(), expected);
    EXPECT_EQ(lines.lineCount(), 2);
    view.undo();
    EXPECT_EQ(view.note().text(), line);
}

TEST_F(NoteLinesTest, DeletingTheHiddenWhitespaceJoinsLikeDeletingASpace) {
    const QString line = longLine(10000);
    setText(line);
    const int join = firstJoin();
    ASSERT_EQ(line[join], u' ');
    // Backspace just after the separator removes the space it stands for, exactly like deleting a
    // space in the note.
    type(join + 1, Qt::Key_Backspace);
    QString expected = line;
    expected.remove(join, 1);
    EXPECT_EQ(view.note().text(), expected);
    view.undo();
    EXPECT_EQ(view.note().text(), line);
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
    // The pasted break is a real line break, not a hidden join, so the line count rises to 2.
    view.paste();
    QString expected = line;
    expected.insert(join + 2, QStringLiteral("one\ntwo"));
    EXPECT_EQ(view.note().text(), expected);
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
    // The ten copied units include the space at `join`, which the separator stands for.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(join - 5, 10));
}

// A selection from the start of a line into a later piece of a long line,
// cut by its key or by the Edit menu (which calls the view's slot by name):
// the line before keeps its own break, and undo brings the text back.
TEST_F(NoteLinesTest, CuttingFromALineStartIntoALongLineKeepsTheLineBreakBefore) {
    // The selection runs from the start of the long line's first block to 10 units into its
    // second. Expected results are computed through offsetOf, so they hold whatever kind of join
    // lies between.
    const QString note = QStringLiteral("first\n") + longLine(10000);
    struct Way {
        const char* name;
        std::function<void()> cut;
    };
    const Way ways[] = {
        {"Control+X",
         [this] {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
             QApplication::sendEvent(&view, &press);
         }},
        {"Edit menu", [this] { QMetaObject::invokeMethod(&view, "cut"); }},
    };
    for (const Way& way : ways) {
        setText(note);
        const int from = view.document()->findBlockByNumber(1).position();
        const int to = view.document()->findBlockByNumber(2).position() + 10;
        ASSERT_TRUE(NoteLines::continuesLine(view.document()->findBlockByNumber(2))) << way.name;
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        const qsizetype start = lines.offsetOf(from);
        const qsizetype length = lines.offsetOf(to) - start;
        QString expected = note;
        expected.remove(start, length);
        way.cut();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), note.mid(start, length)) << way.name;
        EXPECT_EQ(view.note().text(), expected) << way.name;
        // "first" keeps its own break, so two lines remain.
        EXPECT_EQ(lines.lineCount(), 2) << way.name;
        EXPECT_TRUE(offsetsFollowTheBlocks()) << way.name;
        view.undo();
        EXPECT_EQ(view.note().text(), note) << way.name;
    }
}

TEST_F(NoteLinesTest, GoToLineAndIndentActOnWholeLines) {
    setText(longLine(10000) + QStringLiteral("\nsecond"));
    view.moveCaretToLine(2);
    EXPECT_EQ(view.textCursor().block().text(), QStringLiteral("second"));
    // A position inside the second piece of the first line still indents the whole line from its
    // start.
    view.lineActions().indentLine(firstJoin() + 10, scrivloom::IndentStyle::DashItem);
    EXPECT_TRUE(view.note().text().startsWith(QStringLiteral("    - w0 w1")))
        << view.note().text().left(20).toStdString();
    EXPECT_TRUE(view.note().text().endsWith(QStringLiteral("\nsecond")));
}

TEST_F(NoteLinesTest, RulerNumbersLinesNotBlocks) {
    // The middle line is three blocks' worth, so it needs several blocks, yet the ruler must label
    // only 1, 2 and 3.
    setText(QStringLiteral("one\n") + longLine(3 * NoteLines::kMaxBlockLength) + QStringLiteral("\nthree"));
    view.setWrapsText(false);
    // The ruler is parented to the view, so Qt deletes it with the view.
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
    // The text up to the block's first space is the linked word; the URL takes its digits after
    // the leading w.
    const QString word = block.text().section(u' ', 0, 0);
    EXPECT_EQ(links[0].url, QStringLiteral("https://t.example/") + word.mid(1));
}

TEST_F(NoteLinesTest, LinesWithoutWhitespaceAreHeldInShortBlocksAndReadBackByteForByte) {
    const std::vector<std::pair<const char*, QString>> notes = {
        {"a 1 MB hex line", hexLine(1000 * 1000)},
        {"a line of combining marks and emoji",
         QStringLiteral("first\n") + clusterLine(200000) + QStringLiteral("\nlast")},
    };
    for (const auto& [name, note] : notes) {
        setText(note);
        // Comparing UTF-8 as well as UTF-16 also checks that no surrogate pair came back split.
        EXPECT_EQ(view.note().text().toUtf8(), note.toUtf8()) << name;
        EXPECT_EQ(view.note().text(), note) << name;
        EXPECT_TRUE(offsetsFollowTheBlocks()) << name;
        // With no whitespace every cut falls between characters, so there are more blocks than the
        // note's size divided by the limit.
        EXPECT_GT(view.document()->blockCount(), note.size() / NoteLines::kMaxBlockLength) << name;
        // Every piece starts a character of the note: none begins inside one.
        const std::vector<qsizetype> boundaries = platform::graphemeBoundaries(note);
        const std::set<qsizetype> starts(boundaries.begin(), boundaries.end());
        for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
            EXPECT_LE(block.length() - 1, NoteLines::kMaxBlockLength) << name;
            // Each block's first position maps to an offset that must start a character of the
            // note.
            EXPECT_TRUE(starts.contains(lines.offsetOf(block.position())))
                << name << ": block " << block.blockNumber() << " starts inside a character";
        }
    }
    // The last note set in the loop is the cluster note, which has three lines.
    EXPECT_EQ(lines.lineCount(), 3);
    EXPECT_EQ(lines.lineNumber(view.document()->lastBlock()), 3);
}

TEST_F(NoteLinesTest, OffsetsAndPositionsMapOneToOneAcrossCutsBetweenCharacters) {
    const QString note = QStringLiteral("head\n") + hexLine(20000) + QStringLiteral("\ntail");
    setText(note);
    ASSERT_TRUE(offsetsFollowTheBlocks());
    // Every offset, including the end of the note, must survive a round trip through a position.
    for (qsizetype offset = 0; offset <= note.size(); ++offset) {
        const int position = lines.positionOf(offset);
        ASSERT_EQ(lines.offsetOf(position), offset);
        // Reading is sampled every 997 offsets and near the end, to keep the run short.
        if (offset % 997 == 0 || offset + 3 >= note.size()) {
            EXPECT_EQ(view.textIn(offset, std::min<qsizetype>(3000, note.size() - offset)),
                      note.mid(offset, 3000));
        }
    }
    // Text read between two document positions is the note's between their offsets.
    const int from = view.document()->findBlockByNumber(2).position() + 5;
    const int to = view.document()->findBlockByNumber(4).position() + 7;
    EXPECT_EQ(lines.text(from, to, QStringLiteral("\n")),
              note.mid(lines.offsetOf(from), lines.offsetOf(to) - lines.offsetOf(from)));
    // This expects `to` to lie in the hex line, which starts at offset 5 after "head\n"; columns
    // count from 1.
    EXPECT_EQ(lines.column(to), lines.offsetOf(to) - 5 + 1);
}

// A long result goes in a slice at a time; slices of plain lines and slices
// with a line cut between characters follow each other, and the offsets
// follow the blocks through every kind, and back through the undo.
TEST_F(NoteLinesTest, OffsetsFollowTheBlocksThroughReplacementsMadeInSlices) {
    // Set low so that each replacement below goes in over many slices.
    view.note().slicedFrom = 100;
    view.note().sliceUnits = 3000;
    QString plain;
    for (int line = 0; line < 400; ++line) {
        plain += QStringLiteral("plain line %1\n").arg(line);
    }
    // Three blocks' worth of hex, so this line is cut between characters.
    const QString cut = hexLine(3 * NoteLines::kMaxBlockLength);
    setText(QStringLiteral("head\n") + cut + u'\n' + plain);
    ASSERT_TRUE(offsetsFollowTheBlocks());
    // Results in turn: the hex line moved between two copies of the plain lines, the hex line
    // dropped behind a prefix, and two hex lines back to back.
    for (const QString& result : {plain + cut + u'\n' + plain, QStringLiteral("n: ") + plain + plain,
                                  plain.first(5000) + cut + cut + plain}) {
        view.note().replaceChanged(view.note().text(), result);
        // The replacement goes on across turns of the event loop, so the loop is run until it
        // ends.
        while (view.isReplacing()) {
            QApplication::processEvents();
        }
        ASSERT_EQ(view.note().text(), result);
        ASSERT_TRUE(offsetsFollowTheBlocks());
    }
    // The invariant must hold after every undo step, not just at the end.
    while (view.document()->isUndoAvailable()) {
        view.undo();
        ASSERT_TRUE(offsetsFollowTheBlocks());
    }
}

TEST_F(NoteLinesTest, TypingIntoTheMiddleOfALongLineKeepsItsBlocksShortAndUndoesExactly) {
    const QString line = hexLine(20000);
    setText(line);
    const int middle = view.document()->findBlockByNumber(2).position() + 100;
    const qsizetype offset = lines.offsetOf(middle);
    QTextCursor cursor(view.document());
    cursor.setPosition(middle);
    view.setTextCursor(cursor);
    // A full piece plus this would exceed kLongestBlock by 100, so the edit must cut again. The
    // '0' to 'z' swap keeps the typed units distinct from the hex line's.
    const QString typed =
        hexLine(NoteLines::kLongestBlock - NoteLines::kMaxBlockLength + 100).replace(u'0', u'z');
    editor_test::type(&view, typed);
    QString expected = line;
    expected.insert(offset, typed);
    EXPECT_EQ(view.note().text(), expected);
    EXPECT_TRUE(offsetsFollowTheBlocks());
    // The caret ends just after the typed text, in note offsets.
    EXPECT_EQ(lines.offsetOf(view.textCursor().position()), offset + typed.size());
    EXPECT_EQ(lines.lineCount(), 1);

    // Undo everything, then redo everything; both directions must restore the text and the
    // mapping.
    while (view.document()->isUndoAvailable()) {
        view.undo();
    }
    EXPECT_EQ(view.note().text(), line);
    EXPECT_TRUE(offsetsFollowTheBlocks());
    while (view.document()->isRedoAvailable()) {
        view.redo();
    }
    EXPECT_EQ(view.note().text(), expected);
    EXPECT_TRUE(offsetsFollowTheBlocks());
}

TEST_F(NoteLinesTest, KeysAtACutBetweenCharactersActOnTheCharactersBesideIt) {
    const QString line = hexLine(10000);
    setText(line);
    const int join = firstJoin();
    // A hex line has no whitespace, so the first join is silent.
    ASSERT_FALSE(NoteLines::continuesLine(view.document()->firstBlock()));
    ASSERT_TRUE(NoteLines::joinedBy(view.document()->firstBlock().next()).isNull());
    const qsizetype cut = lines.offsetOf(join);
    struct Case {
        const char* name;
        int position;
        Qt::Key key;
        qsizetype removed;  // the offset of the character removed, or -1
        qsizetype caret;    // the caret's offset after the key
    };
    // The silent separator is skipped. Backspace removes the unit before the cut, Delete the unit
    // at it, and each arrow crosses the separator and one character.
    const std::vector<Case> cases = {
        {"backspace after the cut", join + 1, Qt::Key_Backspace, cut - 1, cut - 1},
        {"delete before the cut", join, Qt::Key_Delete, cut, cut},
        {"right arrow before the cut", join, Qt::Key_Right, -1, cut + 1},
        {"left arrow after the cut", join + 1, Qt::Key_Left, -1, cut - 1},
    };
    for (const Case& c : cases) {
        setText(line);
        press(c.position, c.key);
        QString expected = line;
        if (c.removed >= 0) {
            expected.remove(c.removed, 1);
        }
        EXPECT_EQ(view.note().text(), expected) << c.name;
        EXPECT_EQ(lines.offsetOf(view.textCursor().position()), c.caret) << c.name;
        EXPECT_TRUE(offsetsFollowTheBlocks()) << c.name;
    }
}

TEST_F(NoteLinesTest, EditsThatJoinPiecesCutThemAgain) {
    const QString line = hexLine(30000);
    setText(line);
    // A selection over three pieces deleted, then a paste of a long text
    // without breaks into what is left.
    const int from = view.document()->findBlockByNumber(1).position() + 10;
    const int to = view.document()->findBlockByNumber(3).position() + 10;
    QTextCursor cursor(view.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    QString expected = line;
    expected.remove(lines.offsetOf(from), lines.offsetOf(to) - lines.offsetOf(from));
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&view, &erase);
    EXPECT_EQ(view.note().text(), expected);
    EXPECT_TRUE(offsetsFollowTheBlocks());

    const qsizetype at = lines.offsetOf(view.textCursor().position());
    QGuiApplication::clipboard()->setText(hexLine(9000));
    view.paste();
    expected.insert(at, hexLine(9000));
    EXPECT_EQ(view.note().text(), expected);
    EXPECT_TRUE(offsetsFollowTheBlocks());
    // One undo for the paste and one for the deletion.
    view.undo();
    view.undo();
    EXPECT_EQ(view.note().text(), line);
    EXPECT_TRUE(offsetsFollowTheBlocks());
}

}  // namespace
