#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>
#include <future>
#include <limits>
#include <random>
#include <vector>

#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/NoteTextView.h"
#include "tests/Application/Editor/EditorFixture.h"
#include "tests/support/ManualTime.h"

namespace {

using editor_test::hexLine;
using editor_test::longLine;
using scrivloom::NoteLines;
using scrivloom::NoteMirror;

// `count` numbered lines of words, with `lineBreak` between them.
QString linesOfWords(int count, const QString& lineBreak) {
    QString text;
    for (int line = 0; line < count; ++line) {
        text += QStringLiteral("line %1 with words, accents é ü and a tab\tto keep").arg(line) + lineBreak;
    }
    return text;
}

class NoteMirrorTest : public ::testing::Test {
protected:
    NoteMirrorTest() { view.resize(500, 300); }

    void setText(const QString& text) {
        view.note().replaceWhole(text);
        view.document()->clearUndoRedoStacks();
    }
    void select(int from, int to) {
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    // The caret (or a selection) at `from`..`to`, then a key as typed.
    void type(int from, int to, Qt::Key key, const QString& text = QString()) {
        select(from, to);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&view, &press);
    }
    void type(int at, Qt::Key key, const QString& text = QString()) { type(at, at, key, text); }
    int end() const { return view.document()->characterCount() - 1; }

    // Whether a snapshot taken now reads as the note's text read out of the
    // document itself, unit for unit.
    testing::AssertionResult snapshotIsTheNote() const {
        const QString note = view.lines().text(0, end(), view.note().lineBreak());
        const QString taken = view.note().snapshot().text();
        if (taken == note) {
            return testing::AssertionSuccess();
        }
        qsizetype at = 0;
        while (at < note.size() && at < taken.size() && note[at] == taken[at]) {
            ++at;
        }
        return testing::AssertionFailure()
               << "the snapshot (" << taken.size() << " units) leaves the note (" << note.size() << ") at "
               << at << ": \"" << note.mid(std::max<qsizetype>(0, at - 10), 30).toStdString()
               << "\" against \"" << taken.mid(std::max<qsizetype>(0, at - 10), 30).toStdString() << "\"";
    }

    editor_test::EditorSettings settings;
    scrivloom::NoteTextView view;
};

TEST_F(NoteMirrorTest, SnapshotsReadAsTheNoteThroughEveryKindOfEdit) {
    const qsizetype piece = NoteMirror::kPieceLength;
    const std::vector<std::pair<const char*, QString>> notes = {
        {"empty", QString()},
        {"lines with \\n", linesOfWords(40, QStringLiteral("\n"))},
        {"lines with \\r\\n", linesOfWords(40, QStringLiteral("\r\n"))},
        {"lines with \\r", linesOfWords(40, QStringLiteral("\r"))},
        {"mixed breaks", QStringLiteral("a\r\nb\nc\rd\u2028e\u0085f\r\ng\n")},
        {"long line cut at spaces",
         QStringLiteral("first\n") + longLine(5 * NoteLines::kMaxBlockLength) + QStringLiteral("\nlast")},
        {"long line cut between characters",
         QStringLiteral("head\r\n") + hexLine(5 * NoteLines::kMaxBlockLength) + QStringLiteral("\r\ntail")},
        {"many pieces", linesOfWords(int(6 * piece / 50), QStringLiteral("\n"))},
    };
    for (const auto& [name, note] : notes) {
        SCOPED_TRACE(name);
        setText(note);
        EXPECT_TRUE(snapshotIsTheNote());
        EXPECT_EQ(view.note().snapshot().text(), note);

        type(0, Qt::Key_A, QStringLiteral("A"));
        type(end() / 2, Qt::Key_B, QStringLiteral("é"));
        type(end(), Qt::Key_C, QStringLiteral("c"));
        EXPECT_TRUE(snapshotIsTheNote()) << "after typing";

        type(end() / 3, Qt::Key_Return);
        type(end() / 3 + 1, Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_TRUE(snapshotIsTheNote()) << "after a line break";

        // A separator taken out by a key at the start of a block.
        if (view.document()->blockCount() > 2) {
            type(view.document()->findBlockByNumber(2).position(), Qt::Key_Backspace);
            EXPECT_TRUE(snapshotIsTheNote()) << "after joining two blocks";
        }

        // A selection over blocks, pieces and cuts typed over.
        type(end() / 5, end() * 4 / 5, Qt::Key_X, QStringLiteral("x"));
        EXPECT_TRUE(snapshotIsTheNote()) << "after typing over a selection";

        view.undo();
        EXPECT_TRUE(snapshotIsTheNote()) << "after an undo";
        view.redo();
        EXPECT_TRUE(snapshotIsTheNote()) << "after a redo";

        const QString current = view.note().text();
        QString changed = current;
        changed.insert(changed.size() / 2, QStringLiteral("pasted\nlines\n") + linesOfWords(300, "\n"));
        view.note().replaceChanged(current, changed);
        EXPECT_TRUE(snapshotIsTheNote()) << "after a changed span was put in";

        view.lineActions().indentLine(0, scrivloom::IndentStyle::DashItem);
        EXPECT_TRUE(snapshotIsTheNote()) << "after an indent";

        while (view.document()->isUndoAvailable()) {
            view.undo();
        }
        EXPECT_TRUE(snapshotIsTheNote()) << "after undoing everything";
        EXPECT_EQ(view.note().snapshot().text(), note);
    }
}

// A long replacement goes in a slice at a time, and the copy takes each
// slice's text as it was put in where the slice went in as it is: slices
// whose lines are cut, carry other breaks or frame marks (which the document
// also makes separators of) are read back, and every one reads as the note.
TEST_F(NoteMirrorTest, ReplacementsMadeInSlicesAreFollowed) {
    view.note().slicedFrom = 100;
    view.note().sliceUnits = 700;
    const QString words = linesOfWords(200, QStringLiteral("\n"));
    const std::vector<std::pair<const char*, QString>> results = {
        {"every line changed",
         QStringLiteral("1: ") + QString(words).replace(u'\n', QStringLiteral("\nn: "))},
        {"a long line among them", words.first(3000) + longLine(3 * NoteLines::kMaxBlockLength) + words},
        {"other breaks among them", words.first(4000) + QStringLiteral("a\rb\r\nc\u2028d\n") + words},
        {"frame marks among them",
         words.first(5000) + QChar(0xFDD0) + QStringLiteral("mark") + QChar(0xFDD1) + words},
        {"back to the words", words},
    };
    setText(words);
    for (const auto& [name, result] : results) {
        SCOPED_TRACE(name);
        view.note().replaceChanged(view.note().text(), result);
        EXPECT_TRUE(view.isReplacing());
        while (view.isReplacing()) {
            QApplication::processEvents();
        }
        EXPECT_TRUE(snapshotIsTheNote());
    }
    while (view.document()->isUndoAvailable()) {
        view.undo();
    }
    EXPECT_TRUE(snapshotIsTheNote()) << "after undoing everything";
}

// The note's own break is held as the character it is, so a whole text put
// in with another kind of break, and its undo and redo, which give back the
// kind before, leave every snapshot the note's text all the same.
TEST_F(NoteMirrorTest, AChangeOfTheNotesOwnBreakIsFollowedThroughUndoAndRedo) {
    const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n")};
    for (const QString& was : breaks) {
        for (const QString& comes : breaks) {
            SCOPED_TRACE(testing::PrintToString(was + QStringLiteral(" to ") + comes));
            const QString before = linesOfWords(int(2 * NoteMirror::kPieceLength / 50), was);
            const QString after = linesOfWords(30, comes) + QStringLiteral("and a line\u2028of its own");
            setText(before);
            view.note().replaceWhole(after);
            EXPECT_EQ(view.note().snapshot().text(), after);
            view.undo();
            EXPECT_EQ(view.note().snapshot().text(), before) << "after the undo";
            view.redo();
            EXPECT_EQ(view.note().snapshot().text(), after) << "after the redo";
            view.undo();
            type(3, Qt::Key_K, QStringLiteral("k"));
            EXPECT_TRUE(snapshotIsTheNote()) << "after a key";
        }
    }
}

// Past the budget a replacement may be built aside: the copy that follows
// the document it puts in place is the note's text all the same.
TEST_F(NoteMirrorTest, WholeTextReplacementsPastTheUndoBudgetAreFollowed) {
    view.note().wholeTextUndoBudget = 1000;
    for (const QString& text : {linesOfWords(100, QStringLiteral("\r\n")), hexLine(20000),
                                linesOfWords(3, QStringLiteral("\n")), QString()}) {
        view.note().replaceWhole(text);
        view.note().finishPuttingIn();
        EXPECT_EQ(view.note().snapshot().text(), text);
        EXPECT_TRUE(snapshotIsTheNote());
    }
}

TEST_F(NoteMirrorTest, ASnapshotKeepsItsTextWhileTheNoteChangesAndReadsOnAnyThread) {
    const QString note = linesOfWords(int(3 * NoteMirror::kPieceLength / 50), QStringLiteral("\n"));
    setText(note);
    const scrivloom::NoteSnapshot taken = view.note().snapshot();
    auto read = std::async(std::launch::async, [taken] { return taken.text(); });
    for (int key = 0; key < 50; ++key) {
        type(key * 997 % end(), Qt::Key_Z, QStringLiteral("z"));
    }
    type(10, end() - 10, Qt::Key_Backspace);
    EXPECT_EQ(read.get(), note);
    EXPECT_EQ(taken.text(), note);
    EXPECT_TRUE(snapshotIsTheNote());
}

// A snapshot hands its note over in parts no longer than a piece, which
// joined up are the note as string() gives it: with breaks of every kind,
// lines longer than a block holds, and characters of two units wherever the
// pieces end. A reader that has read enough stops the parts.
TEST_F(NoteMirrorTest, ASnapshotsPartsJoinUpToTheNote) {
    const QString longLine = QStringLiteral("word ").repeated(2000) + QStringLiteral("x").repeated(9000);
    const QString cases[] = {
        QStringLiteral("one\ntwo\n\nthree"),
        QStringLiteral("one\r\ntwo\r\nthree\r\n"),
        QStringLiteral("mixed\r\nbreaks\rand\nmore\u2029end"),
        longLine + QStringLiteral("\nafter\n") + longLine,
        QStringLiteral("caf\u00e9 \u65e5\u672c\u8a9e \U0001F600\n").repeated(5000),
    };
    for (const QString& note : cases) {
        setText(note);
        QString joined;
        qsizetype longest = 0;
        int parts = 0;
        EXPECT_TRUE(view.note().snapshot().forEachPart([&](QStringView part) {
            joined += part;
            longest = std::max(longest, part.size());
            ++parts;
            return true;
        }));
        EXPECT_EQ(joined, view.note().text());
        EXPECT_EQ(joined, note);
        EXPECT_LE(longest, NoteMirror::kPieceLength);
        // A short note held as it is comes in one part.
        const int enough = std::min(parts, 2);
        int visits = 0;
        EXPECT_FALSE(view.note().snapshot().forEachPart([&](QStringView) { return ++visits < enough; }));
        EXPECT_EQ(visits, enough);
    }
}

// What a separator stands for is a property of the format of the block
// after it, and a block's format may change with its text left as it is:
// the copy holds the separator as it stands then.
TEST_F(NoteMirrorTest, ASeparatorFollowsTheFormatOfItsBlock) {
    setText(QStringLiteral("short\n") + longLine(3 * NoteLines::kMaxBlockLength) + QStringLiteral("\nlast"));
    const QTextBlock lineStart = view.document()->findBlockByNumber(1);
    const QTextBlock joined = lineStart.next();
    ASSERT_TRUE(NoteLines::continuesLine(joined));
    const QTextBlockFormat lineFormat = lineStart.blockFormat();
    const QTextBlockFormat joinedFormat = joined.blockFormat();
    const int lineAt = lineStart.position();
    const int joinedAt = joined.position();

    view.lines().putBackFormat(lineAt, joinedFormat);
    EXPECT_TRUE(snapshotIsTheNote()) << "a line start that became a joined block";
    view.lines().putBackFormat(joinedAt, lineFormat);
    EXPECT_TRUE(snapshotIsTheNote()) << "a joined block that became a line start";
    view.undo();
    view.undo();
    EXPECT_TRUE(snapshotIsTheNote()) << "after the undos";
}

// Edits of every kind one after another, at places drawn from a seeded
// sequence (the edges of the pieces among them), on notes of every kind of
// break: after each, the snapshot reads as the note, shared or not.
TEST_F(NoteMirrorTest, EditsOneAfterAnotherLeaveEverySnapshotTheNote) {
    const qsizetype piece = NoteMirror::kPieceLength;
    const QString pasted[] = {
        QStringLiteral("a\nb"),
        QStringLiteral("x\r\ny\r\n"),
        QStringLiteral("\rz"),
        QStringLiteral("\u2028w\u0085"),
        QStringLiteral("\U0001F600"),
        longLine(2 * NoteLines::kMaxBlockLength),
        QStringLiteral("\n") + hexLine(2 * NoteLines::kMaxBlockLength) + QStringLiteral("\n"),
    };
    const struct {
        const char* name;
        QString note;
    } notes[] = {
        {"lines with \\n", linesOfWords(int(3 * piece / 50), QStringLiteral("\n"))},
        {"lines with \\r\\n", linesOfWords(int(3 * piece / 50), QStringLiteral("\r\n"))},
        {"lines with \\r", linesOfWords(int(3 * piece / 50), QStringLiteral("\r"))},
        {"long lines", (longLine(3 * NoteLines::kMaxBlockLength) + u'\n').repeated(8)},
    };
    for (const auto& [name, note] : notes) {
        SCOPED_TRACE(name);
        std::mt19937 draw(7);
        const auto anywhere = [&] { return int(draw() % (end() + 1)); };
        const auto edge = [&] {
            const int at = int(piece * (1 + draw() % 3)) + int(draw() % 3) - 1;
            return std::clamp(at, 0, end());
        };
        setText(note);
        for (int step = 0; step < 160; ++step) {
            const int at = draw() % 2 ? anywhere() : edge();
            const unsigned kind = draw() % 9;
            if (kind == 0) {
                type(at, Qt::Key_Q, QStringLiteral("q"));
            } else if (kind == 1) {
                type(at, Qt::Key_Return);
            } else if (kind == 2) {
                type(at, Qt::Key_Backspace);
            } else if (kind == 3) {
                const int to = std::min(end(), at + int(draw() % 6000));
                type(at, to, Qt::Key_Delete);
            } else if (kind == 4) {
                const qsizetype offset = view.lines().offsetOf(at);
                view.note().insert(pasted[draw() % std::size(pasted)], {offset, qsizetype(draw() % 40)});
            } else if (kind == 5) {
                view.undo();
            } else if (kind == 6) {
                view.redo();
            } else if (kind == 7) {
                const QString current = view.note().text();
                QString changed = current;
                changed.insert(view.lines().offsetOf(at), pasted[draw() % std::size(pasted)]);
                view.note().replaceChanged(current, changed);
            } else {
                // A pause: the note's text is taken, and shared by the copy.
                EXPECT_EQ(view.note().text(), view.note().snapshot().text()) << "at step " << step;
            }
            ASSERT_TRUE(snapshotIsTheNote())
                << "after an edit of kind " << kind << " at " << at << ", step " << step;
        }
    }
}

// The copy that follows the document shares the note's own text instead of
// holding a second one beside it: a long note opened is the text it was read
// as, and a snapshot of it hands that very text out. A key copies the piece
// it lands in; once the edits pause and the note's text is taken anew, the
// copy shares the new text and lets go of the old, so the two never diverge
// into two whole texts. A whole-note change leaves it sharing the result.
// Notes whose separators do not each stand for one character read as the
// note all the same, shared or not.
TEST_F(NoteMirrorTest, TheCopySharesTheNotesOwnTextThroughKeysPausesAndWholeChanges) {
    const support::ManualTime time;
    const qsizetype piece = NoteMirror::kPieceLength;
    const struct {
        const char* name;
        QString line;
        bool shared;
    } rows[] = {
        {"lines ending in \\n", QStringLiteral("a line of the long note, caf\u00e9\n"), true},
        {"lines ending in \\r", QStringLiteral("a line of the long note, caf\u00e9\r"), true},
        {"lines cut at spaces", editor_test::longLine(3 * NoteLines::kMaxBlockLength) + u'\n', true},
        {"characters of two units", QStringLiteral("\U0001F600 caf\u00e9 \u65e5\u672c\n"), true},
        {"other breaks of one unit", QStringLiteral("one line\n\u2028another\u0085\u2029more\n"), true},
        {"lines ending in \\r\\n", QStringLiteral("a line of the long note, caf\u00e9\r\n"), false},
        {"breaks of two kinds", QStringLiteral("one line\r\nanother line\n"), false},
        {"lines cut between characters", hexLine(3 * NoteLines::kMaxBlockLength) + u'\n', false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Whatever holds the note's text lets it go with its view.
        std::optional<scrivloom::NoteTextView> shown(std::in_place);
        scrivloom::NoteTextView& opened = *shown;
        const auto snapshotIsTheNote = [&opened] {
            const int end = opened.document()->characterCount() - 1;
            return editor_test::firstDifference(opened.note().snapshot().text(),
                                                opened.lines().text(0, end, opened.note().lineBreak()));
        };
        const auto readied = [&opened] {
            platform::MainLoop::advance(scrivloom::Note::kTextReadyDelay * 1.5);
            return platform::MainLoop::runUntil([&opened] { return opened.note().holdsText(); }, 60);
        };
        // Long enough to be taken anew on a worker once its edits pause.
        QString note = row.line.repeated(2 * scrivloom::Note::kTextReadyLength / row.line.size());
        bool loaded = false;
        opened.note().load(note, [&loaded] { loaded = true; });
        ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
        EXPECT_EQ(editor_test::firstDifference(opened.note().snapshot().text(), note), -1);
        if (row.shared) {
            EXPECT_TRUE(opened.note().snapshot().text().isSharedWith(note))
                << "the copy holds a text of its own";
        }

        // Keys at the first piece's edges, at the start and at the end.
        for (const int at : {int(piece), int(piece) - 1, 0, opened.document()->characterCount() - 1}) {
            QTextCursor caret(opened.document());
            caret.setPosition(at);
            opened.setTextCursor(caret);
            editor_test::type(&opened, QStringLiteral("k\U0001F600"));
            EXPECT_EQ(snapshotIsTheNote(), -1) << "after a key at " << at;
        }
        ASSERT_TRUE(readied());
        EXPECT_EQ(snapshotIsTheNote(), -1) << "once the text was taken anew";
        if (row.shared) {
            EXPECT_TRUE(opened.note().snapshot().text().isSharedWith(opened.note().text()))
                << "the copy and the text taken anew went apart";
            EXPECT_TRUE(note.isDetached()) << "the text as opened is still held beside the one taken anew";
        }

        while (opened.document()->isUndoAvailable()) {
            opened.undo();
        }
        EXPECT_EQ(editor_test::firstDifference(opened.note().snapshot().text(), note), -1)
            << "after the undos";

        // Made in the document shown, which lets go of the text before as
        // it goes (one built aside keeps the document before for the undo):
        // neither its length nor its share of the undo budget builds it aside.
        opened.note().builtFrom = std::numeric_limits<qsizetype>::max();
        opened.note().wholeTextUndoBudget = std::numeric_limits<qsizetype>::max();
        QString before = opened.note().text();
        opened.note().replaceChanged(before, before.toUpper());
        while (opened.isReplacing()) {
            QApplication::processEvents();
        }
        EXPECT_EQ(editor_test::firstDifference(opened.note().snapshot().text(), note.toUpper()), -1);
        if (row.shared) {
            EXPECT_TRUE(opened.note().snapshot().text().isSharedWith(opened.note().text()))
                << "the copy and the changed note went apart";
            EXPECT_TRUE(before.isDetached()) << "the text before the change is still held";
        }
        opened.undo();
        EXPECT_EQ(snapshotIsTheNote(), -1) << "after undoing the change";
        shown.reset();
    }
}

TEST_F(NoteMirrorTest, APreviewLeavesTheSnapshotWithTheNote) {
    const QString note = linesOfWords(20, QStringLiteral("\r\n"));
    setText(note);
    type(5, Qt::Key_K, QStringLiteral("k"));
    const QString typed = view.note().text();
    view.showPreview(QStringLiteral("an earlier text\nof two lines"));
    EXPECT_EQ(view.note().snapshot().text(), typed);
    view.showPreview(hexLine(3 * NoteLines::kMaxBlockLength));
    EXPECT_EQ(view.note().snapshot().text(), typed);
    view.endPreview();
    type(0, Qt::Key_L, QStringLiteral("l"));
    EXPECT_TRUE(snapshotIsTheNote());
    EXPECT_EQ(view.note().snapshot().text(), QStringLiteral("l") + typed);
}

}  // namespace

// The document counts an edit block as a revision when it opens and tells its
// change only when it closes; whoever reads the note in between (the editing
// items, woken by the clipboard that a cut fills) must not have that text
// kept as the edit's outcome.
TEST_F(NoteMirrorTest, ATextReadWhileAnEditIsUnderWayIsNotKeptAsItsOutcome) {
    struct Edit {
        const char* name;
        void (*make)(QTextCursor& cursor);
        QString outcome;
    };
    const Edit edits[] = {
        {"a cut of the whole note",
         [](QTextCursor& cursor) {
             cursor.select(QTextCursor::Document);
             cursor.removeSelectedText();
         },
         QString()},
        {"typing at the end",
         [](QTextCursor& cursor) {
             cursor.movePosition(QTextCursor::End);
             cursor.insertText(QStringLiteral(" typed"));
         },
         QStringLiteral("note pasted typed")},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        setText(QStringLiteral("note pasted"));
        const unsigned long long before = view.note().revision();
        QTextCursor cursor(view.document());
        cursor.beginEditBlock();
        EXPECT_EQ(view.note().text(), QStringLiteral("note pasted"));
        EXPECT_EQ(view.note().revision(), before) << "a text and its revision belong together";
        edit.make(cursor);
        cursor.endEditBlock();
        EXPECT_EQ(view.note().text(), edit.outcome);
        EXPECT_NE(view.note().revision(), before);
        EXPECT_TRUE(snapshotIsTheNote());
    }
}
