#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>
#include <future>
#include <vector>

#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/NoteTextView.h"
#include "tests/Application/Editor/EditorFixture.h"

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

        view.indentLine(0, scrivloom::IndentStyle::DashItem);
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

TEST_F(NoteMirrorTest, WholeTextReplacementsPastTheUndoBudgetAreFollowed) {
    view.note().wholeTextUndoBudget = 1000;
    for (const QString& text : {linesOfWords(100, QStringLiteral("\r\n")), hexLine(20000),
                                linesOfWords(3, QStringLiteral("\n")), QString()}) {
        view.note().replaceWhole(text);
        EXPECT_EQ(view.note().snapshot().text(), text);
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
        EXPECT_TRUE(view.note().snapshot().forEachPart([&](QStringView part) {
            joined += part;
            longest = std::max(longest, part.size());
            return true;
        }));
        EXPECT_EQ(joined, view.note().text());
        EXPECT_EQ(joined, note);
        EXPECT_LE(longest, NoteMirror::kPieceLength);
        int visits = 0;
        EXPECT_FALSE(view.note().snapshot().forEachPart([&](QStringView) { return ++visits < 2; }));
        EXPECT_EQ(visits, 2);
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
