#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "Application/Editor/DistantLayouts.h"
#include "Application/Editor/InvisibleCharacters.h"
#include "Application/Editor/NamedColors.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Application/Editor/Styles.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Editor/EditorFixture.h"
#include "tests/support/ManualTime.h"

namespace {

using editor_test::EditorSettings;
using editor_test::FakeWorkspace;

class NoteTextViewTest : public ::testing::Test {
protected:
    NoteTextViewTest() {
        view.resize(500, 300);
        view.document()->setDocumentMargin(10);
    }
    void setText(const QString& text) {
        view.note().replaceWhole(text);
        view.document()->clearUndoRedoStacks();
    }
    // The middle of the character at `position`, in viewport coordinates.
    QPoint pointAt(int position) {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        const QRect before = view.cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect after = view.cursorRect(cursor);
        const int x = after.top() == before.top() ? (before.left() + after.left()) / 2 : before.left() + 3;
        return {x, before.center().y()};
    }
    void click(const QPoint& point) { editor_test::click(view.viewport(), point); }
    // Picks `name` ("edit-undo", "edit-cut", …) from the view's context menu.
    void fromMenu(const QString& name) {
        const QPoint point = view.cursorRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, point, view.viewport()->mapToGlobal(point));
        QApplication::sendEvent(view.viewport(), &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* action = menu->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        ASSERT_TRUE(action->isEnabled()) << name.toStdString();
        action->trigger();
        menu->close();
    }
    void swipe(const QPoint& point, qreal dx, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QNativeGestureEvent gesture(Qt::SwipeNativeGesture, QPointingDevice::primaryPointingDevice(), 3,
                                    point, point, view.viewport()->mapToGlobal(point), 0, QPointF(dx, 0));
        gesture.setModifiers(modifiers);
        QApplication::sendEvent(view.viewport(), &gesture);
    }

    EditorSettings settings;
    scrivloom::NoteTextView view;
};

class RecordingDelegate : public scrivloom::DragDelegate {
public:
    void handleDrop(const QUrl& item) override { dropped.push_back(item); }
    std::vector<QUrl> dropped;
};

TEST_F(NoteTextViewTest, ReplaceAllTextIsOneUndoStepEvenWithTheSameText) {
    view.note().replaceWhole(QStringLiteral("first"));
    EXPECT_EQ(view.note().text(), QStringLiteral("first"));
    view.note().replaceWhole(QStringLiteral("second\nline"));
    view.note().replaceWhole(QStringLiteral("second\nline"));
    view.undo();
    EXPECT_EQ(view.note().text(), QStringLiteral("second\nline"));
    view.undo();
    EXPECT_EQ(view.note().text(), QStringLiteral("first"));
}

// Whole-text replacements are undone one by one while the texts they hold
// stay within the budget; one that would pass it gives back the oldest step,
// and the document that held it, alone, and keeps its own and every other
// that fits: each is undone and redone.
TEST_F(NoteTextViewTest, PastTheUndoBudgetTheOldestStepsAreGivenBackOneByOneButNeverTheLastCommands) {
    // Each replacement here is past its share of the budget, so it is built
    // aside: its step holds the document before it whole, with its final
    // paragraph mark: 14 units for the text typed, 21 for the others.
    view.note().wholeTextUndoBudget = 50;
    const QString texts[] = {QStringLiteral("aaaaaaaaaaaaaaaaaaaa"), QStringLiteral("bbbbbbbbbbbbbbbbbbbb"),
                             QStringLiteral("cccccccccccccccccccc"), QStringLiteral("dddddddddddddddddddd")};
    setText(QStringLiteral("typed before"));
    editor_test::type(&view, QStringLiteral("!"));
    const QPointer<QTextDocument> typedIn = view.document();
    view.note().replaceWhole(texts[0]);
    view.note().replaceWhole(texts[1]);
    view.undo();
    EXPECT_EQ(view.note().text(), texts[0]);
    view.undo();
    view.undo();
    EXPECT_EQ(view.note().text(), QStringLiteral("typed before"));
    view.redo();
    view.redo();
    view.redo();
    EXPECT_EQ(view.note().text(), texts[1]);

    view.note().replaceWhole(texts[2]);  // 14 + 21 + 21 > 50
    EXPECT_EQ(view.note().text(), texts[2]);
    view.undo();
    EXPECT_EQ(view.note().text(), texts[1]) << "the command past the budget could not be undone";
    ASSERT_TRUE(view.note().isUndoAvailable()) << "a step that fits was given back";
    view.undo();
    EXPECT_EQ(view.note().text(), texts[0]);
    EXPECT_FALSE(view.note().isUndoAvailable()) << "the oldest step was kept past the budget";
    view.undo();
    EXPECT_EQ(view.note().text(), texts[0]) << "an undo took the step given back";
    view.redo();
    view.redo();
    EXPECT_EQ(view.note().text(), texts[2]);
    // The document given back held the text typed and its steps.
    EXPECT_TRUE(platform::MainLoop::runUntil([&typedIn] { return typedIn == nullptr; }))
        << "the document given back was kept";

    view.note().replaceWhole(texts[3]);  // 21 + 21 + 21 > 50
    view.undo();
    EXPECT_EQ(view.note().text(), texts[2]) << "the next command could not be undone";
    view.undo();
    EXPECT_EQ(view.note().text(), texts[1]);
    EXPECT_FALSE(view.note().isUndoAvailable());
    view.redo();
    view.redo();
    EXPECT_EQ(view.note().text(), texts[3]);
    EXPECT_LE(view.note().heldForUndo(), 50);
}

// Results as commands give them: a word changed, lines sorted, text around
// the note, line breaks of every kind, characters outside the basic plane,
// long lines cut into blocks, and empty texts.
struct ChangedSpanRow {
    const char* name;
    QString before;
    QString after;
};

std::vector<ChangedSpanRow> changedSpanRows() {
    const QString longLine = QString(3 * scrivloom::NoteLines::kMaxBlockLength, u'w');
    const QString longWords = QStringLiteral("word ").repeated(2 * scrivloom::NoteLines::kMaxBlockLength);
    return {
        {"a word in the middle", QStringLiteral("one\ntwo\nthree\n"), QStringLiteral("one\nTWO\nthree\n")},
        {"lines sorted", QStringLiteral("b\nc\na\n"), QStringLiteral("a\nb\nc\n")},
        {"appended", QStringLiteral("note"), QStringLiteral("note\nresult")},
        {"prepended", QStringLiteral("note"), QStringLiteral("result\nnote")},
        {"CRLF note, a line inserted", QStringLiteral("a\r\nc\r\ne\r\n"),
         QStringLiteral("a\r\nb\r\nc\r\ne\r\n")},
        {"CRLF note, last line changed", QStringLiteral("a\r\nb\r\nc"), QStringLiteral("a\r\nb\r\nX")},
        {"CRLF note, lines joined", QStringLiteral("a\r\nb\r\nc\r\n"), QStringLiteral("a\r\nbc\r\n")},
        {"CRLF note, lines sorted", QStringLiteral("dd\r\nc\r\nbbb\r\na\r\n"),
         QStringLiteral("a\r\nbbb\r\nc\r\ndd\r\n")},
        {"mixed breaks keep theirs", QStringLiteral("a\r\nb\nc\rd"), QStringLiteral("a\r\nB\nc\rd")},
        {"CRLF to LF throughout", QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\nb\n")},
        {"LF to CRLF throughout", QStringLiteral("one\ntwo\nthree\n"),
         QStringLiteral("three\r\ntwo\r\none\r\n")},
        {"emoji changed beside its twin", QString::fromUtf16(u"x\U0001F600\U0001F600y"),
         QString::fromUtf16(u"x\U0001F600\U0001F602y")},
        {"emoji lines reversed",
         QString::fromUtf16(u"\U0001F600\U0001F601\U0001F602\n\U0001F603a\U0001F604\n"),
         QString::fromUtf16(u"\U0001F603a\U0001F604\n\U0001F600\U0001F601\U0001F602\n")},
        {"inside a long line", longLine + u'\n' + longLine,
         longLine + u'\n' + longLine.left(5000) + u'Z' + longLine.mid(5001)},
        {"at the cuts of long lines of words", longWords + QStringLiteral("\nend"),
         longWords.left(4096) + QStringLiteral("WORD") + longWords.mid(4100) + QStringLiteral("\nend")},
        {"to empty", QStringLiteral("all of it"), QString()},
        {"from empty", QString(), QStringLiteral("all new\nlines")},
    };
}

// The note's text as its document holds it now, read from the blocks.
QString documentText(const scrivloom::NoteTextView& view) {
    return view.lines().text(0, view.document()->characterCount() - 1, view.note().lineBreak());
}

// A command's result replaces only where it differs from the note: the
// note reads as the result, one undo gives back the note exactly (line
// breaks, long lines cut into blocks, characters outside the basic plane),
// and a redo the result again.
TEST_F(NoteTextViewTest, ReplacingTheChangedSpanGivesTheTextAndIsUndoneExactlyInOneStep) {
    for (const auto& row : changedSpanRows()) {
        SCOPED_TRACE(row.name);
        setText(row.before);
        ASSERT_EQ(view.note().text(), row.before);
        view.note().replaceChanged(row.before, row.after);
        EXPECT_EQ(view.note().text(), row.after);
        EXPECT_EQ(documentText(view), row.after);
        view.undo();
        EXPECT_EQ(view.note().text(), row.before);
        EXPECT_FALSE(view.document()->isUndoAvailable()) << "the replacement took more than one step";
        view.redo();
        EXPECT_EQ(view.note().text(), row.after);
    }
}

// Runs the event loop until the view has made the replacement under way
// (its slices, or the result a worker builds).
void waitForReplacement(scrivloom::NoteTextView& view) {
    for (int turn = 0; turn < 100000 && view.isReplacing(); ++turn) {
        QCoreApplication::processEvents();
    }
    platform::MainLoop::runUntil([&view] { return !view.isReplacing(); }, 60);
    ASSERT_FALSE(view.isReplacing()) << "the slices never ended";
}

// A long replacement made in slices, a few units at a time so that slices
// end inside lines, beside pairs and at line breaks, ends as the same
// replacement made at once: the text (as read and as the document holds
// it), the lines, the caret and the selection, one undo step back to the
// note exactly and a redo; past its share of the undo budget, both built
// aside, with the steps before them kept.
TEST_F(NoteTextViewTest, AReplacementMadeInSlicesEndsAsOneMadeAtOnce) {
    // Slices of one unit on short texts, of a thousandth of the text on long
    // ones (still ending inside their long lines), and in a few large slices.
    for (const qsizetype parts : {1000, 3}) {
        for (const bool pastBudget : {false, true}) {
            for (const auto& row : changedSpanRows()) {
                const qsizetype units =
                    std::max<qsizetype>(1, (row.before.size() + row.after.size()) / parts);
                for (const double caretAt : {0.0, 0.4, 1.0}) {
                    SCOPED_TRACE(testing::Message()
                                 << row.name << ", slices of " << units
                                 << (pastBudget ? ", past the budget" : "") << ", caret at " << caretAt);
                    scrivloom::NoteTextView atOnce;
                    scrivloom::NoteTextView sliced;
                    sliced.note().slicedFrom = 1;
                    sliced.note().sliceUnits = units;
                    for (scrivloom::NoteTextView* each : {&atOnce, &sliced}) {
                        each->resize(500, 300);
                        bool loaded = false;
                        each->note().load(row.before, [&loaded] { loaded = true; });
                        ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
                        // Two steps before the replacement that leave the
                        // note as it was.
                        editor_test::type(each, QStringLiteral("!"));
                        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                        QApplication::sendEvent(each, &backspace);
                        ASSERT_EQ(each->note().text(), row.before);
                        if (pastBudget) {
                            each->note().wholeTextUndoBudget = 1;
                        }
                        QTextCursor caret = each->textCursor();
                        const int end = each->document()->characterCount() - 1;
                        caret.setPosition(int(caretAt * end));
                        caret.setPosition(std::min(end, int(caretAt * end) + 2), QTextCursor::KeepAnchor);
                        each->setTextCursor(caret);
                    }
                    atOnce.note().replaceChanged(row.before, row.after);
                    if (pastBudget) {
                        waitForReplacement(atOnce);
                    } else {
                        ASSERT_FALSE(atOnce.isReplacing());
                    }
                    sliced.note().replaceChanged(row.before, row.after);
                    waitForReplacement(sliced);

                    EXPECT_EQ(sliced.note().text(), row.after);
                    EXPECT_EQ(documentText(sliced), row.after);
                    // A long line put in by pieces may be cut into other
                    // blocks; the note's lines and places are the same.
                    EXPECT_EQ(sliced.lines().lineCount(), atOnce.lines().lineCount());
                    EXPECT_EQ(sliced.note().lineBreak(), atOnce.note().lineBreak());
                    const auto offset = [](const scrivloom::NoteTextView& view, int position) {
                        return view.lines().offsetOf(position);
                    };
                    EXPECT_EQ(offset(sliced, sliced.textCursor().anchor()),
                              offset(atOnce, atOnce.textCursor().anchor()));
                    EXPECT_EQ(offset(sliced, sliced.textCursor().position()),
                              offset(atOnce, atOnce.textCursor().position()));
                    sliced.undo();
                    atOnce.undo();
                    EXPECT_EQ(sliced.note().text(), atOnce.note().text());
                    EXPECT_EQ(documentText(sliced), atOnce.note().text());
                    EXPECT_EQ(sliced.note().text(), row.before);
                    EXPECT_TRUE(sliced.note().isUndoAvailable()) << "the typing before was given back";
                    EXPECT_TRUE(atOnce.note().isUndoAvailable()) << "the typing before was given back";
                    sliced.redo();
                    EXPECT_EQ(documentText(sliced), row.after);
                }
            }
        }
    }
}

// While a replacement is made in slices the window draws and answers
// between them, and the note counts as replaced: string() and revision()
// answer as they will once all is in, and a key, an undo or a read of a
// part of the text gets the rest made first, so that it acts on the result.
TEST_F(NoteTextViewTest, WhileAReplacementIsMadeInSlicesTheNoteIsTheResult) {
    QString before;
    QString after;
    for (int line = 0; line < 200; ++line) {
        before += QStringLiteral("line %1\n").arg(line, 3, 10, QLatin1Char('0'));
        after.prepend(QStringLiteral("line %1\n").arg(line, 3, 10, QLatin1Char('0')));
    }
    view.note().slicedFrom = 64;
    view.note().sliceUnits = 64;
    const auto start = [&] {
        setText(before);
        view.note().replaceChanged(before, after);
        ASSERT_TRUE(view.isReplacing()) << "a long replacement held the window until it was all in";
        ASSERT_NE(documentText(view), after);
    };

    start();
    const unsigned long long given = view.note().revision();
    EXPECT_EQ(view.note().text(), after);
    EXPECT_EQ(view.note().text(), after);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.isReplacing()) << "all of it was made in one turn";
    waitForReplacement(view);
    EXPECT_EQ(documentText(view), after);
    EXPECT_EQ(view.note().revision(), given) << "the revision given while it was made is not the note's";
    editor_test::type(&view, QStringLiteral("x"));
    EXPECT_NE(view.note().revision(), given);

    start();
    QTextCursor caret = view.textCursor();
    caret.movePosition(QTextCursor::End);
    view.setTextCursor(caret);
    editor_test::type(&view, QStringLiteral("!"));
    EXPECT_FALSE(view.isReplacing());
    EXPECT_EQ(view.note().text(), after + u'!') << "the key went into the text as it was before the result";
    view.undo();
    EXPECT_EQ(view.note().text(), after);

    start();
    view.undo();
    EXPECT_FALSE(view.isReplacing());
    EXPECT_EQ(view.note().text(), before) << "an undo did not take back the whole result";

    start();
    EXPECT_EQ(view.textIn(0, 8), QStringLiteral("line 199"));
    EXPECT_FALSE(view.isReplacing());
}

// The lines of a note, numbered, and the same lines the other way round.
std::pair<QString, QString> linesAndReversed(int count) {
    QString lines;
    QString reversed;
    for (int line = 0; line < count; ++line) {
        const QString text = QStringLiteral("line %1 of the note\n").arg(line, 4, 10, QLatin1Char('0'));
        lines += text;
        reversed.prepend(text);
    }
    return {lines, reversed};
}

// An undo of a long result (the note's lines sorted) gives back the note as
// it was shown before the command: the caret and the selection where they
// stood, and the same lines in view, wherever the caret was.
TEST_F(NoteTextViewTest, UndoingALongResultShowsTheNoteWhereItStood) {
    const auto [before, after] = linesAndReversed(400);
    const struct {
        const char* name;
        int anchor;
        int position;
    } rows[] = {
        {"caret at the end", int(before.size()), int(before.size())},
        {"caret inside a line far down", int(before.indexOf(u"line 0250")) + 3,
         int(before.indexOf(u"line 0250")) + 3},
        {"selection across lines", int(before.indexOf(u"line 0120")) + 5, int(before.indexOf(u"line 0131"))},
        {"caret at the start", 0, 0},
    };
    for (const bool builtAside : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << row.name << (builtAside ? ", built aside" : ", made in slices"));
            setText(before);
            view.note().slicedFrom = 64;
            view.note().sliceUnits = 64;
            view.note().builtFrom = builtAside ? 64 : scrivloom::Note::kBuiltFrom;
            QTextCursor caret = view.textCursor();
            caret.setPosition(row.anchor);
            caret.setPosition(row.position, QTextCursor::KeepAnchor);
            view.setTextCursor(caret);
            view.ensureCursorVisible();
            const int top = view.cursorForPosition(QPoint(2, 2)).blockNumber();
            const int scroll = view.verticalScrollBar()->value();

            view.note().replaceChanged(before, after);
            waitForReplacement(view);
            ASSERT_EQ(view.note().text(), after);
            view.undo();

            ASSERT_EQ(view.note().text(), before);
            EXPECT_EQ(view.textCursor().anchor(), row.anchor);
            EXPECT_EQ(view.textCursor().position(), row.position);
            EXPECT_EQ(view.cursorForPosition(QPoint(2, 2)).blockNumber(), top);
            EXPECT_EQ(view.verticalScrollBar()->value(), scroll);
        }
    }
}

// A long result built aside takes the note's place as one undo step among
// the typing before and after it: undo and redo walk back and forth across
// it in order, each giving the note's text (as read, as saved and as the
// document holds it) and a revision of its own, and typing after an undo
// drops the result to redo, which the note then lets go of.
TEST_F(NoteTextViewTest, UndoAndRedoCrossAResultBuiltAside) {
    const auto [before, after] = linesAndReversed(300);
    setText(before);
    view.note().builtFrom = 64;
    const auto typeAtEnd = [this](const QString& text) {
        QTextCursor caret = view.textCursor();
        caret.movePosition(QTextCursor::End);
        view.setTextCursor(caret);
        editor_test::type(&view, text);
    };
    typeAtEnd(QStringLiteral("a"));
    QTextDocument* const noteDocument = view.document();
    view.note().replaceChanged(view.note().text(), after);
    waitForReplacement(view);
    const QPointer<QTextDocument> result = view.document();
    ASSERT_NE(result, noteDocument) << "the result was made in the document shown";
    EXPECT_TRUE(view.note().snapshot().text().isSharedWith(view.note().text()))
        << "the result's copy holds a text of its own";
    typeAtEnd(QStringLiteral("b"));

    // Each text the note goes through, the oldest first.
    const QString texts[] = {before, before + u'a', after, after + u'b'};
    std::vector<unsigned long long> revisions;
    const auto expectText = [&](int index, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(view.note().text(), texts[index]);
        EXPECT_EQ(view.note().snapshot().text(), texts[index]);
        EXPECT_EQ(documentText(view), texts[index]);
        EXPECT_EQ(std::find(revisions.begin(), revisions.end(), view.note().revision()), revisions.end())
            << "a revision seen before";
        revisions.push_back(view.note().revision());
    };
    expectText(3, "typed after the result");
    view.undo();
    expectText(2, "the typing after undone");
    view.undo();
    expectText(1, "the result undone");
    EXPECT_EQ(view.document(), noteDocument) << "the note's own document did not come back";
    view.undo();
    expectText(0, "the typing before undone");
    EXPECT_FALSE(view.document()->isUndoAvailable());
    view.redo();
    expectText(1, "the typing before redone");
    view.redo();
    expectText(2, "the result redone");
    EXPECT_EQ(view.document(), result.data());
    view.redo();
    expectText(3, "the typing after redone");
    EXPECT_FALSE(view.document()->isRedoAvailable());

    view.undo();
    view.undo();
    ASSERT_EQ(view.note().text(), texts[1]);
    ASSERT_TRUE(view.document()->isRedoAvailable());
    typeAtEnd(QStringLiteral("c"));
    EXPECT_EQ(view.note().text(), texts[1] + u'c');
    EXPECT_FALSE(view.document()->isRedoAvailable());
    EXPECT_TRUE(platform::MainLoop::runUntil([&result] { return result == nullptr; }))
        << "the result no redo reaches was kept";
    view.undo();
    view.undo();
    EXPECT_EQ(view.note().text(), before);
}

// Past the undo budget a result built aside gives back the oldest document
// aside, alone, and keeps its own step and every one that fits beside it:
// the results are undone as far as those, and redone.
TEST_F(NoteTextViewTest, AResultBuiltAsidePastTheBudgetGivesBackTheOldestDocumentAlone) {
    const auto [before, after] = linesAndReversed(300);
    // Opened, so that the document holds no replacement of its own.
    view.note().load(before, {});
    view.note().builtFrom = 64;
    // Two documents aside fit; a third does not.
    view.note().wholeTextUndoBudget = 2 * before.size() + 10;
    const QString texts[] = {before, after, before, after};
    std::vector<QPointer<QTextDocument>> documents{view.document()};
    const auto result = [&](int number) {
        view.note().replaceChanged(texts[number - 1], texts[number]);
        waitForReplacement(view);
        documents.emplace_back(view.document());
    };
    result(1);
    result(2);
    view.undo();
    view.undo();
    EXPECT_EQ(view.note().text(), texts[0]) << "a result within the budget could not be undone";
    EXPECT_EQ(view.document(), documents[0].data());
    view.redo();
    view.redo();
    ASSERT_EQ(view.document(), documents[2].data());

    result(3);
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return documents[0] == nullptr; }))
        << "the oldest document was kept past the budget";
    EXPECT_NE(documents[1], nullptr) << "a document that fits was given back";
    view.undo();
    EXPECT_EQ(view.note().text(), texts[2]) << "the result past the budget could not be undone";
    EXPECT_EQ(view.document(), documents[2].data());
    ASSERT_TRUE(view.note().isUndoAvailable()) << "a result that fits could not be undone";
    view.undo();
    EXPECT_EQ(view.note().text(), texts[1]);
    EXPECT_EQ(view.document(), documents[1].data());
    EXPECT_FALSE(view.note().isUndoAvailable()) << "the step given back was offered";
    view.redo();
    view.redo();
    EXPECT_EQ(view.note().text(), texts[3]);
    EXPECT_EQ(view.document(), documents[3].data());
}

// While a worker builds a long result the note is the result already: its
// text and revision answer as they will once it is in, and a key, an undo,
// a read of part of the text or a preview gets it put in first.
TEST_F(NoteTextViewTest, WhileAResultIsBuiltAsideTheNoteIsTheResult) {
    const auto [before, after] = linesAndReversed(300);
    view.note().builtFrom = 64;
    const auto start = [&] {
        setText(before);
        view.note().replaceChanged(before, after);
        ASSERT_TRUE(view.isReplacing());
        ASSERT_EQ(documentText(view), before) << "the result was made in the document shown";
    };
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        QString text;
    } rows[] = {
        {"a key typed",
         [this] {
             QTextCursor caret = view.textCursor();
             caret.movePosition(QTextCursor::End);
             view.setTextCursor(caret);
             editor_test::type(&view, QStringLiteral("!"));
         },
         after + u'!'},
        {"an undo", [this] { view.undo(); }, before},
        {"a part read", [this] { EXPECT_EQ(view.textIn(0, 14), QStringLiteral("line 0299 of t")); }, after},
        {"a preview shown and ended",
         [this] {
             view.showPreview(QStringLiteral("earlier"));
             view.endPreview();
         },
         after},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        const unsigned long long given = view.note().revision();
        EXPECT_EQ(view.note().text(), after);
        EXPECT_EQ(view.note().snapshot().text(), after);
        row.meanwhile();
        EXPECT_FALSE(view.isReplacing());
        EXPECT_EQ(view.note().text(), row.text);
        EXPECT_EQ(documentText(view), row.text);
        if (row.text == after) {
            EXPECT_EQ(view.note().revision(), given)
                << "the revision given while it was built is not the note's";
        }
    }
}

TEST_F(NoteTextViewTest, ReplacingTheChangedSpanLeavesTheCaretWithItsText) {
    setText(QStringLiteral("keep this\nold line\nand this"));
    QTextCursor caret = view.textCursor();
    caret.setPosition(2);
    view.setTextCursor(caret);
    view.note().replaceChanged(view.note().text(), QStringLiteral("keep this\nnew line\nand this"));
    EXPECT_EQ(view.textCursor().position(), 2);
    caret.setPosition(view.note().text().indexOf(u"and"));
    view.setTextCursor(caret);
    view.note().replaceChanged(view.note().text(), QStringLiteral("keep this\nnewer line\nand this"));
    EXPECT_EQ(view.textCursor().position(), view.note().text().indexOf(u"and"));
}

// The revision tells a run whether the note it started from is still the
// one shown: every change of the note's text moves it on, nothing else does.
// A long note's text is taken out on a worker once its edits pause, so that
// a command started then finds it taken instead of holding the window for
// the copy. A readying that an edit overtakes does nothing; a preview is
// never taken for the note.
TEST_F(NoteTextViewTest, ALongNotesTextIsTakenOutOnceItsEditsPause) {
    const support::ManualTime time;
    const QString note = QStringLiteral("a line of the long note, caf\u00e9\n").repeated(40000);
    ASSERT_GE(note.size(), scrivloom::Note::kTextReadyLength);
    setText(note);
    view.note().finishPuttingIn();
    EXPECT_TRUE(view.note().holdsText());
    const auto typeAtStart = [this](const QString& letter) {
        view.setTextCursor(QTextCursor(view.document()));
        editor_test::type(&view, letter);
    };
    // Waits for the worker's text as long as it may take, or, where none
    // should come, long enough for one to have come.
    const auto readied = [this](double seconds = 30.0) {
        return platform::MainLoop::runUntil([this] { return view.note().holdsText(); }, seconds);
    };

    typeAtStart(QStringLiteral("x"));
    EXPECT_FALSE(view.note().holdsText());
    platform::MainLoop::advance(scrivloom::Note::kTextReadyDelay * 0.6);
    typeAtStart(QStringLiteral("y"));
    platform::MainLoop::advance(scrivloom::Note::kTextReadyDelay * 0.6);
    EXPECT_FALSE(readied(0.5)) << "readied while the edits had not paused";
    platform::MainLoop::advance(scrivloom::Note::kTextReadyDelay * 0.6);
    ASSERT_TRUE(readied());
    const QString typed = QStringLiteral("yx") + note;
    EXPECT_EQ(view.note().text(), typed);
    EXPECT_EQ(view.lines().text(0, view.document()->characterCount() - 1, view.note().lineBreak()), typed);

    // A preview shown through the pause is never taken for the note: what
    // is readied meanwhile is the note's own text.
    typeAtStart(QStringLiteral("z"));
    view.showPreview(QStringLiteral("an earlier text"));
    platform::MainLoop::advance(scrivloom::Note::kTextReadyDelay * 1.5);
    ASSERT_TRUE(readied());
    view.endPreview();
    EXPECT_EQ(view.note().text(), QStringLiteral("z") + typed);
}

// The lines a long note is made of, repeated: with each kind of line break,
// and long enough to be cut into several blocks.
struct LongNoteLine {
    const char* name;
    QString line;
};
std::vector<LongNoteLine> longNoteLines() {
    return {
        {"lines ending in \\n", QStringLiteral("a line of the long note, caf\u00e9\n")},
        {"lines ending in \\r\\n", QStringLiteral("a line of the long note, caf\u00e9\r\n")},
        {"breaks of two kinds", QStringLiteral("one line\r\nanother line\n")},
        {"long lines", editor_test::longLine(3 * scrivloom::NoteLines::kMaxBlockLength) + u'\n'},
    };
}

// Presses the keys of `standard`, as the keyboard gives them.
void press(QWidget* widget, QKeySequence::StandardKey standard) {
    const QKeyCombination keys = QKeySequence::keyBindings(standard).first()[0];
    QKeyEvent event(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
    QApplication::sendEvent(widget, &event);
}

// Starts loading into `view`, made 500 by 300, a note of `row`'s lines eight
// times as long as its first lines: answers the note; `loaded` is set once
// it is whole.
QString startLoading(scrivloom::NoteTextView& view, const LongNoteLine& row, bool& loaded) {
    view.resize(500, 300);
    const QString note = row.line.repeated(8 * scrivloom::Note::kFirstLoadLength / row.line.size() + 1);
    view.note().load(note, [&loaded] { loaded = true; });
    return note;
}

// The text a long note is opened with is the note's text: once the whole of
// it is shown, the view gives that very text, shared, rather than taking it
// back out of the document, and what follows the document's edits from then
// on (the snapshot a save writes) starts from it, whatever its line breaks.
TEST_F(NoteTextViewTest, ALongNoteLoadedIsTheTextItWasLoadedWith) {
    for (const LongNoteLine& row : longNoteLines()) {
        SCOPED_TRACE(row.name);
        scrivloom::NoteTextView loading;
        const QString note = row.line.repeated(4 * scrivloom::Note::kFirstLoadLength / row.line.size() + 1);
        bool loaded = false;
        loading.note().load(note, [&loaded] { loaded = true; });
        ASSERT_TRUE(loading.isLoading());
        ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
        EXPECT_TRUE(loading.note().holdsText());
        EXPECT_EQ(loading.note().text().constData(), note.constData()) << "taken back out of the document";
        EXPECT_EQ(editor_test::firstDifference(loading.note().snapshot().text(), note), -1);

        QTextCursor end(loading.document());
        end.movePosition(QTextCursor::End);
        loading.setTextCursor(end);
        editor_test::type(&loading, QStringLiteral("typed"));
        loading.setTextCursor(QTextCursor(loading.document()));
        editor_test::type(&loading, QStringLiteral("x"));
        EXPECT_EQ(editor_test::firstDifference(loading.note().snapshot().text(),
                                               QStringLiteral("x") + note + QStringLiteral("typed")),
                  -1);
    }
}

// Keys on the first lines of a long note that is still loading go in at
// once, while the rest is still being built: a key does not wait for text
// the person has not reached. The whole document then takes them at the
// same places in the note, with the same undo steps (one undone meanwhile is
// left to redo), and the note is the text loaded with those edits, a key at
// the note's end too.
TEST_F(NoteTextViewTest, KeysOnTheFirstLinesOfANoteStillLoadingGoInAtOnce) {
    for (const LongNoteLine& row : longNoteLines()) {
        SCOPED_TRACE(row.name);
        scrivloom::NoteTextView loading;
        bool loaded = false;
        const QString note = startLoading(loading, row, loaded);
        ASSERT_TRUE(loading.isLoading());
        const auto placeCaret = [&loading](int position) {
            QTextCursor caret(loading.document());
            caret.setPosition(position);
            loading.setTextCursor(caret);
        };

        // Typing in the first line, a line break at the start of the second
        // and a character deleted after it: three undo steps, the last of
        // them undone again.
        placeCaret(2);
        editor_test::type(&loading, QStringLiteral("ab"));
        EXPECT_TRUE(loading.isLoading()) << "the key waited for the whole note";
        const QString typed = QString(note).insert(2, QStringLiteral("ab"));
        const qsizetype second = typed.indexOf(u'\n') + 1;
        placeCaret(loading.lines().lineBlock(2).position());
        editor_test::type(&loading, QStringLiteral("\n"));
        const QString broken = QString(typed).insert(second, loading.note().lineBreak());
        press(&loading, QKeySequence::Delete);
        press(&loading, QKeySequence::Undo);
        EXPECT_TRUE(loading.isLoading()) << "the keys waited for the whole note";
        EXPECT_EQ(editor_test::shownText(loading).left(200), broken.left(200));
        EXPECT_EQ(loading.note().length(), broken.size());
        EXPECT_EQ(loading.note().textIn(0, 6), broken.left(6)) << "read from the first lines";
        EXPECT_TRUE(loading.isLoading()) << "reading the first lines waited for the whole note";

        const qsizetype caret = loading.lines().offsetOf(loading.textCursor().position());

        ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
        EXPECT_EQ(editor_test::firstDifference(loading.note().text(), broken), -1);
        EXPECT_EQ(loading.lines().offsetOf(loading.textCursor().position()), caret) << "the caret moved";
        press(&loading, QKeySequence::Redo);
        EXPECT_EQ(
            editor_test::firstDifference(
                loading.note().text(), QString(broken).remove(second + loading.note().lineBreak().size(), 1)),
            -1);
        press(&loading, QKeySequence::Undo);
        press(&loading, QKeySequence::Undo);
        EXPECT_EQ(editor_test::firstDifference(loading.note().text(), typed), -1);
        press(&loading, QKeySequence::Undo);
        EXPECT_EQ(editor_test::firstDifference(loading.note().text(), note), -1);
        EXPECT_FALSE(loading.document()->isUndoAvailable()) << "the note as loaded is no step";

        // At the note's end, where the caret of a note just opened is.
        loading.note().load(note, {});
        ASSERT_TRUE(loading.isLoading());
        QTextCursor end(loading.document());
        end.movePosition(QTextCursor::End);
        loading.setTextCursor(end);
        editor_test::type(&loading, QStringLiteral("z"));
        EXPECT_EQ(editor_test::firstDifference(loading.note().text(), note + u'z'), -1);
    }
}

// The end of a long note still loading is there at once, as its start is:
// Control+End goes to it and the keys typed there go in without waiting for
// the lines between, which the person has not reached. Reading the text
// typed there and the line the caret is on needs none of them either. Once
// the whole document is in, it holds every edit at its place in the note,
// as undo steps in the order they were made, and the caret is where it was,
// at the note's end.
TEST_F(NoteTextViewTest, TheEndOfANoteStillLoadingTakesKeysAtOnce) {
    for (const LongNoteLine& row : longNoteLines()) {
        SCOPED_TRACE(row.name);
        scrivloom::NoteTextView loading;
        bool loaded = false;
        const QString note = startLoading(loading, row, loaded);
        ASSERT_TRUE(loading.isLoading());

        press(&loading, QKeySequence::MoveToEndOfDocument);
        EXPECT_TRUE(loading.isLoading()) << "going to the end waited for the whole note";
        editor_test::type(&loading, QStringLiteral("xy"));
        EXPECT_TRUE(loading.isLoading()) << "a key at the end waited for the whole note";
        EXPECT_EQ(loading.note().length(), note.size() + 2);
        // Offsets count a line break as one.
        const qsizetype end = QString(note).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).size() + 2;
        const QString lastBreak =
            note.endsWith(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        EXPECT_EQ(loading.note().textIn(end - 3, 3), lastBreak + QStringLiteral("xy"));
        EXPECT_EQ(loading.offsetOf(loading.textCursor().position()), end);
        EXPECT_EQ(loading.lineNumberOf(loading.textCursor().block()), scrivloom::linesOf(note + u'x'));
        EXPECT_TRUE(loading.isLoading()) << "reading the last lines waited for the whole note";

        press(&loading, QKeySequence::MoveToStartOfDocument);
        editor_test::type(&loading, QStringLiteral("a"));
        press(&loading, QKeySequence::MoveToEndOfDocument);
        editor_test::type(&loading, QStringLiteral("z"));
        EXPECT_TRUE(loading.isLoading()) << "the keys waited for the whole note";
        const QString typed = QStringLiteral("a") + note + QStringLiteral("xyz");
        EXPECT_EQ(editor_test::firstDifference(loading.note().snapshot().text(), typed), -1);

        ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
        EXPECT_EQ(editor_test::firstDifference(loading.note().text(), typed), -1);
        EXPECT_EQ(loading.textCursor().position(), loading.document()->characterCount() - 1)
            << "the caret moved";
        press(&loading, QKeySequence::Undo);
        EXPECT_EQ(editor_test::firstDifference(loading.note().text(), typed.chopped(1)), -1);
        press(&loading, QKeySequence::Undo);
        EXPECT_EQ(editor_test::firstDifference(loading.note().text(), note + QStringLiteral("xy")), -1);
        press(&loading, QKeySequence::Undo);
        EXPECT_EQ(editor_test::firstDifference(loading.note().text(), note), -1);
        EXPECT_FALSE(loading.document()->isUndoAvailable()) << "the note as loaded is no step";
    }
}

// A note just opened has the caret at its end, where typing adds to it, be
// it short or long: a long note's first lines show first and the rest comes
// in behind them, and the caret must not stay where the first lines ended,
// in the middle of the note, where the next key would go.
TEST_F(NoteTextViewTest, TheCaretOfANoteJustOpenedIsAtItsEndShortOrLong) {
    const QString line = QStringLiteral("a line of the note\n");
    const struct {
        const char* name;
        QString note;
    } rows[] = {
        {"short", line.repeated(3)},
        {"long", line.repeated(4 * scrivloom::Note::kFirstLoadLength / line.size() + 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scrivloom::NoteTextView opened;
        bool loaded = false;
        opened.note().load(row.note, [&loaded] { loaded = true; });
        ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
        EXPECT_EQ(opened.textCursor().position(), opened.document()->characterCount() - 1);
        EXPECT_FALSE(opened.textCursor().hasSelection());
        editor_test::type(&opened, QStringLiteral("typed"));
        EXPECT_EQ(editor_test::firstDifference(opened.note().text(), row.note + QStringLiteral("typed")), -1);
    }
}

// A long note's whole document takes the first lines' place without a pass
// over all its lines: only the lines near the view get a layout, at the
// view's width, and the view goes on laying its lines out anew as its
// wrapping changes.
TEST_F(NoteTextViewTest, ALongNoteTakenInLaysOutOnlyTheLinesNearTheView) {
    const QString line = QStringLiteral("a line of the note that wraps in a narrow view of the note\n");
    const QString note = line.repeated(8 * scrivloom::Note::kFirstLoadLength / line.size() + 1);
    scrivloom::NoteTextView opened;
    opened.resize(300, 200);
    opened.show();
    bool loaded = false;
    opened.note().load(note, [&loaded] { loaded = true; });
    ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
    opened.viewport()->repaint();
    const auto withLayouts = [&opened] {
        int count = 0;
        for (QTextBlock block = opened.document()->firstBlock(); block.isValid(); block = block.next()) {
            count += scrivloom::DistantLayouts::holdsLayout(block) ? 1 : 0;
        }
        return count;
    };
    ASSERT_GT(opened.document()->blockCount(), 8 * scrivloom::DistantLayouts::kKeptAround);
    EXPECT_LT(withLayouts(), 4 * scrivloom::DistantLayouts::kKeptAround);
    EXPECT_EQ(opened.layoutManager().width(), opened.viewport()->width());
    const QTextBlock first = opened.document()->firstBlock();
    EXPECT_GT(first.lineCount(), 1) << "a line wider than the view wraps";
    EXPECT_EQ(opened.textCursor().position(), opened.document()->characterCount() - 1);

    // The line at the top of the view, as its wrapping changes.
    const auto shownRows = [&opened] {
        opened.viewport()->repaint();
        return opened.cursorForPosition(QPoint(5, 5)).block().lineCount();
    };
    opened.setWrapsText(false);
    EXPECT_EQ(shownRows(), 1) << "without wrapping a line is one row";
    opened.setWrapsText(true);
    EXPECT_GT(shownRows(), 1) << "wrapped again";
    EXPECT_EQ(editor_test::firstDifference(opened.note().text(), note), -1);
}

TEST_F(NoteTextViewTest, TheNoteRevisionMovesOnWithEveryChangeOfTheTextAndNothingElse) {
    view.note().wholeTextUndoBudget = 100;
    setText(QStringLiteral("a"));
    std::vector<unsigned long long> seen{view.note().revision()};
    const auto expectNew = [&](const char* change) {
        const unsigned long long now = view.note().revision();
        EXPECT_EQ(std::find(seen.begin(), seen.end(), now), seen.end()) << change;
        seen.push_back(now);
    };
    QTextCursor caret = view.textCursor();
    caret.movePosition(QTextCursor::End);
    view.setTextCursor(caret);
    editor_test::type(&view, QStringLiteral("b"));
    expectNew("typing");
    view.undo();
    expectNew("undo");
    editor_test::type(&view, QStringLiteral("c"));
    expectNew("typing after the undo");
    view.undo();
    view.redo();
    expectNew("redo");
    view.note().replaceWhole(QStringLiteral("whole"));
    expectNew("a whole replacement");
    view.note().replaceChanged(view.note().text(), QStringLiteral("whale"));
    expectNew("a replacement of the changed span");
    view.note().replaceWhole(QString(200, u'x'));
    expectNew("a replacement past the undo budget");

    const unsigned long long note = view.note().revision();
    view.showPreview(QStringLiteral("an earlier text"));
    expectNew("a preview shown");
    view.showPreview(QStringLiteral("another earlier text"));
    expectNew("the next preview shown");
    view.endPreview();
    EXPECT_EQ(view.note().revision(), note) << "a preview counted as a change of the note";

    view.highlighter().invalidateAll();
    view.repaint();
    view.applyStyles();
    view.repaint();
    EXPECT_EQ(view.note().revision(), note) << "drawing or highlighting counted as a change";
}

TEST_F(NoteTextViewTest, TypingRightAfterAReplacementIsAnUndoStepOfItsOwn) {
    const auto backspace = [this] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
    };
    const auto typeXY = [this] { editor_test::type(&view, QStringLiteral("XY")); };
    const auto replaceRange = [this](int from, int to, const QString& text) {
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.lines().insert(cursor, text);
    };
    const struct {
        const char* name;
        std::function<void()> replace;
        int caret;
        std::function<void()> typing;
        const char16_t* replaced;
    } rows[] = {
        {"whole note, typing", [this] { view.note().replaceWhole(QStringLiteral("HELLO")); }, 5, typeXY,
         u"HELLO"},
        {"part, typing", [&] { replaceRange(1, 4, QStringLiteral("ELL")); }, 4, typeXY, u"hELLo"},
        {"removal, deleting", [&] { replaceRange(1, 4, QString()); }, 1, backspace, u"ho"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setText(QStringLiteral("hello"));
        row.replace();
        const QString replaced = QString::fromUtf16(row.replaced);
        ASSERT_EQ(view.note().text(), replaced);
        QTextCursor caret = view.textCursor();
        caret.setPosition(row.caret);
        view.setTextCursor(caret);
        row.typing();
        ASSERT_NE(view.note().text(), replaced);
        view.undo();
        EXPECT_EQ(view.note().text(), replaced);
        view.undo();
        EXPECT_EQ(view.note().text(), QStringLiteral("hello"));
    }
}

TEST_F(NoteTextViewTest, TypingAfterAnUndoAndRedoOrAClickIsAnUndoStepOfItsOwn) {
    const auto press = [this](QKeySequence::StandardKey standard) {
        const QKeyCombination keys = QKeySequence::keyBindings(standard).first()[0];
        QKeyEvent event(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        QApplication::sendEvent(&view, &event);
    };
    const struct {
        const char* name;
        std::function<void()> between;
    } rows[] = {
        {"undo and redo from the keyboard",
         [&] {
             press(QKeySequence::Undo);
             EXPECT_EQ(view.note().text(), QString());
             press(QKeySequence::Redo);
         }},
        {"undo and redo from the menu",
         [&] {
             fromMenu(QStringLiteral("edit-undo"));
             EXPECT_EQ(view.note().text(), QString());
             fromMenu(QStringLiteral("edit-redo"));
         }},
        {"a click at the caret",
         [this] {
             click(view.cursorRect().center());
             EXPECT_EQ(view.textCursor().position(), 3) << "the caret stays";
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setText(QString());
        editor_test::type(&view, QStringLiteral("abc"));
        row.between();
        ASSERT_EQ(view.note().text(), QStringLiteral("abc"));
        editor_test::type(&view, QStringLiteral("def"));
        ASSERT_EQ(view.note().text(), QStringLiteral("abcdef"));
        press(QKeySequence::Undo);
        EXPECT_EQ(view.note().text(), QStringLiteral("abc"));
        press(QKeySequence::Undo);
        EXPECT_EQ(view.note().text(), QString());
    }
}

TEST_F(NoteTextViewTest, TextKeepsItsCharactersAsTheyWere) {
    const QString text = QString::fromUtf16(u"tab\there\u00a0nbsp \u2028 line sep\n\U0001F600\n");
    setText(text);
    EXPECT_EQ(view.note().text(), text);
}

TEST_F(NoteTextViewTest, ANoteKeepsTheLineBreaksItWasWrittenWith) {
    struct Case {
        const char* text;
        const char* shown;
        const char* afterNewLine;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\r\nb\r\n", "a\r\nb\r\n\r\n"},
        {"a\rb", "a\rb", "a\rb\r"},
        {"a\nb", "a\nb", "a\nb\n"},
        // With breaks of several kinds a new line gets "\n", and every line
        // keeps the break it was written with.
        {"mixed\r\nand\nplain", "mixed\r\nand\nplain", "mixed\r\nand\nplain\n"},
        {"a\rb\nc\r\n", "a\rb\nc\r\n", "a\rb\nc\r\n\n"},
        {"a\u2029b", "a\u2029b", "a\u2029b\n"},
    };
    for (const Case& c : cases) {
        setText(QString::fromUtf8(c.text));
        EXPECT_EQ(view.note().text(), QString::fromUtf8(c.shown));
        view.moveCursor(QTextCursor::End);
        editor_test::type(&view, QStringLiteral("\n"));
        EXPECT_EQ(view.note().text(), QString::fromUtf8(c.afterNewLine));
    }
}

TEST_F(NoteTextViewTest, TextPutInKeepsItsLineBreaksAndANewLineInItGetsTheNotesOwn) {
    setText(QStringLiteral("one\ntwo"));
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(3);
    view.setTextCursor(cursor);
    view.lines().insert(cursor, QStringLiteral("\r\nx\r\ny"));
    EXPECT_EQ(view.note().text(), QStringLiteral("one\r\nx\r\ny\ntwo"));
    EXPECT_EQ(view.textIn(2, 4), QStringLiteral("e\r\nx\r\n"));
    // A Return inside "x" splits it: the part before keeps the break before
    // it, the part after gets the note's own.
    cursor.setPosition(5);
    view.setTextCursor(cursor);
    editor_test::type(&view, QStringLiteral("\n"));
    EXPECT_EQ(view.note().text(), QStringLiteral("one\r\nx\n\r\ny\ntwo"));
    view.undo();
    EXPECT_EQ(view.note().text(), QStringLiteral("one\r\nx\r\ny\ntwo"));
}

TEST_F(NoteTextViewTest, EveryLineIsOnePointSixTimesTheFontHeight) {
    setText(QStringLiteral("one\ntwo\n"));
    const qreal fontHeight = QFontMetricsF(view.document()->defaultFont()).height();
    const qreal lineHeight = 1.6 * fontHeight;
    // Line positions are kept in 1/64 pixel.
    constexpr double kPrecision = 1.0 / 32;
    EXPECT_DOUBLE_EQ(view.layoutManager().lineHeight(), lineHeight);
    const QTextBlock first = view.document()->firstBlock();
    EXPECT_NEAR(view.layoutManager().blockBoundingRect(first).height(), lineHeight, kPrecision);
    EXPECT_NEAR(first.layout()->lineAt(0).y(), (lineHeight - fontHeight) * 0.6, kPrecision);
    // The empty line after the final line break is as tall, plus the margin
    // below the last line.
    const QTextBlock last = view.document()->lastBlock();
    EXPECT_NEAR(view.layoutManager().blockBoundingRect(last).height(), lineHeight + 10, kPrecision);
}

TEST_F(NoteTextViewTest, TabStopsAreFourSpacesOfTheBodyFontAtEverySize) {
    setText(QStringLiteral("tab\tseparated\tcolumns\there"));
    view.setWrapsText(false);  // one row at the largest size too
    // The text after each tab, and the stop (of four spaces each) it starts
    // at: the tabs stand at columns 3, 13 and 23.
    const std::pair<int, int> afterTabs[] = {{4, 1}, {14, 4}, {22, 6}};
    for (const double size : {7.0, 16.0, 22.0, 30.0}) {
        SCOPED_TRACE(size);
        scrivloom::Styles::shared().setBaseFontSize(size);
        view.applyStyles();
        const qreal space =
            QFontMetricsF(scrivloom::Styles::shared().font().toQFont()).horizontalAdvance(u' ');
        EXPECT_DOUBLE_EQ(view.tabStopDistance(), 4 * space);
        view.grab();
        const QTextLine line = view.document()->firstBlock().layout()->lineAt(0);
        for (const auto& [position, stop] : afterTabs) {
            // Positions in a line are kept in 1/64 pixel.
            EXPECT_NEAR(line.cursorToX(position) - line.x(), stop * 4 * space, 0.1) << "text at " << position;
        }
    }
}

TEST_F(NoteTextViewTest, WrappedRowsAreEachALineHighAndWrappingCanBeTurnedOff) {
    setText(QString(400, u'w') + QStringLiteral("\nshort"));
    view.grab();
    const QTextBlock first = view.document()->firstBlock();
    const QRectF wrapped = view.layoutManager().blockBoundingRect(first);
    const int rows = first.layout()->lineCount();
    ASSERT_GT(rows, 1);
    EXPECT_NEAR(wrapped.height(), rows * view.layoutManager().lineHeight(), rows / 32.0);
    EXPECT_TRUE(view.wrapsText());

    view.setWrapsText(false);
    EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::NoWrap);
    view.grab();
    EXPECT_EQ(first.layout()->lineCount(), 1);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    view.setWrapsText(true);
    view.grab();
    EXPECT_EQ(first.layout()->lineCount(), rows);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

TEST_F(NoteTextViewTest, LongLinesThatLeaveTheViewAreLaidOutAlikeWhenTheyComeBack) {
    QString text;
    for (int line = 0; line < 200; ++line) {
        text += QString(600, QChar(u'a' + line % 26)) + u'\n';
    }
    setText(text);
    view.setWrapsText(false);
    view.grab();
    const QTextBlock first = view.document()->firstBlock();
    const QRectF before = view.layoutManager().blockBoundingRect(first);
    const qreal lineTop = first.layout()->lineAt(0).y();

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.grab();
    EXPECT_NE(view.cursorForPosition(QPoint(0, 0)).block(), first);
    view.verticalScrollBar()->setValue(0);
    view.grab();

    EXPECT_EQ(view.cursorForPosition(QPoint(0, 0)).block(), first);
    EXPECT_EQ(view.layoutManager().blockBoundingRect(first), before);
    EXPECT_EQ(first.layout()->lineAt(0).y(), lineTop);
    EXPECT_EQ(view.note().text(), text);
}

// The blocks of `document` that hold a text layout, found without making one.
int blocksHoldingLayouts(const QTextDocument* document) {
    int held = 0;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        held += scrivloom::DistantLayouts::holdsLayout(block) ? 1 : 0;
    }
    return held;
}

TEST_F(NoteTextViewTest, ALongNoteKeepsTextLayoutsOnlyForTheLinesNearTheViewOnceItRests) {
    const support::ManualTime time;
    scrivloom::customLinkRules = {
        {QStringLiteral("PRJ-(\\d+)"), QStringLiteral("https://tracker.example/{{1}}")}};
    view.highlighter().invalidateAll();
    QString text;
    for (int line = 0; line < 20000; ++line) {
        text += QStringLiteral("line %1 of a long note, PRJ-%1\n").arg(line);
    }
    // Opened as a note is: the lines beyond the first screen come in built
    // on a worker, each with its layout.
    bool loaded = false;
    view.note().load(text, [&loaded] { loaded = true; });
    ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
    QScrollBar& scroll = *view.verticalScrollBar();
    const QTextBlock first = view.document()->firstBlock();
    const int near = 2 * scrivloom::DistantLayouts::kKeptAround + 100;
    // The view rests, drawn again now and then as the caret blinks.
    const auto rest = [this] {
        for (int blink = 0; blink < 5; ++blink) {
            platform::MainLoop::advance(scrivloom::DistantLayouts::kRestDelay * 0.4);
            view.grab();
        }
    };
    view.grab();
    const QRectF firstShape = view.layoutManager().blockBoundingRect(first);
    const QList<QTextLayout::FormatRange> firstLink = first.layout()->formats();
    ASSERT_EQ(firstLink.size(), 1);

    rest();
    EXPECT_LE(blocksHoldingLayouts(view.document()), near) << "the note opened";

    // Wherever the view moves on to, the lines it left lose their layouts and
    // the lines shown keep theirs.
    scroll.setValue(scroll.maximum() / 2);
    view.grab();
    rest();
    EXPECT_LE(blocksHoldingLayouts(view.document()), near) << "scrolled to the middle";
    EXPECT_FALSE(scrivloom::DistantLayouts::holdsLayout(first));
    const QTextBlock shown = view.cursorForPosition(QPoint(5, 5)).block();
    EXPECT_GT(shown.blockNumber(), 5000);
    EXPECT_GT(shown.layout()->lineCount(), 0);

    // A new width lays every line out anew, which gives each one a layout.
    view.resize(520, 300);
    view.grab();
    rest();
    EXPECT_LE(blocksHoldingLayouts(view.document()), near) << "a new width";
    view.resize(500, 300);
    view.grab();
    rest();
    EXPECT_LE(blocksHoldingLayouts(view.document()), near) << "the width before";

    // A line that comes back is laid out and linked as it was.
    scroll.setValue(0);
    view.grab();
    EXPECT_EQ(view.layoutManager().blockBoundingRect(first), firstShape);
    const QList<QTextLayout::FormatRange> link = first.layout()->formats();
    ASSERT_EQ(link.size(), 1);
    EXPECT_EQ(link[0].start, firstLink[0].start);
    EXPECT_EQ(link[0].length, firstLink[0].length);
    EXPECT_EQ(link[0].format, firstLink[0].format);
    EXPECT_EQ(view.note().text(), text);
}

// The rows of every block of `document` and the scroll range of `view` once
// each block is laid out at the view's width, in a view of its own.
struct FullLayout {
    std::vector<int> rows;
    int scrollRange = 0;
};
FullLayout fullLayoutOf(const QString& text, const QSize& size, qreal margin, const QFont& font = {},
                        bool wraps = true) {
    scrivloom::NoteTextView view;
    if (font != QFont()) {
        view.setFont(font);
    }
    view.setWrapsText(wraps);
    view.resize(size);
    view.document()->setDocumentMargin(margin);
    view.note().replaceWhole(text);
    view.grab();
    FullLayout full;
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
        view.layoutManager().blockBoundingRect(block);
        full.rows.push_back(block.lineCount());
    }
    view.grab();
    full.scrollRange = view.verticalScrollBar()->maximum();
    return full;
}

std::vector<int> rowsOf(const QTextDocument* document) {
    std::vector<int> rows;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        rows.push_back(block.lineCount());
    }
    return rows;
}

TEST_F(NoteTextViewTest, ANewWidthLaysOutTheLinesNearTheViewAtOnceAndTheRestInLaterTurns) {
    const support::ManualTime time;
    QString text;
    for (int line = 0; line < 4000; ++line) {
        text += QStringLiteral("line %1 ").arg(line) +
                QStringLiteral("of words that wrap at a narrow width ").repeated(4) + u'\n';
    }
    setText(text);
    QScrollBar& scroll = *view.verticalScrollBar();
    const auto drain = [] {
        while (platform::Dispatch::drainMain() > 0) {
        }
    };
    // Every line laid out at the first width, then the view rests in the
    // middle of the note with the caret on its last line shown.
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
        view.layoutManager().blockBoundingRect(block);
    }
    view.grab();
    scroll.setValue(scroll.maximum() / 2);
    view.grab();
    QTextBlock caretLine = view.cursorForPosition(QPoint(5, view.viewport()->height() - 5)).block();
    view.setTextCursor(QTextCursor(caretLine));
    view.grab();
    for (int blink = 0; blink < 5; ++blink) {
        platform::MainLoop::advance(scrivloom::DistantLayouts::kRestDelay * 0.4);
        view.grab();
    }
    const int near = 2 * scrivloom::DistantLayouts::kKeptAround + 100;
    ASSERT_LE(blocksHoldingLayouts(view.document()), near);

    struct Change {
        int width;
        const char* name;
    };
    for (const Change change :
         {Change{300, "narrower"}, Change{520, "wider"}, Change{300, "narrower again"}}) {
        SCOPED_TRACE(change.name);
        const std::vector<int> rowsBefore = rowsOf(view.document());
        view.resize(change.width, 300);
        view.grab();
        // In the same turn: the lines far from the view are as they were.
        EXPECT_LE(blocksHoldingLayouts(view.document()), near);
        const std::vector<int> rowsNow = rowsOf(view.document());
        EXPECT_EQ(rowsNow.front(), rowsBefore.front());
        EXPECT_EQ(rowsNow.back(), rowsBefore.back());
        // The lines shown are laid out at the new width, with the caret's
        // line still in view.
        const FullLayout full = fullLayoutOf(text, view.size(), view.document()->documentMargin());
        const QTextBlock top = view.cursorForPosition(QPoint(5, 1)).block();
        EXPECT_EQ(top.lineCount(), full.rows[top.blockNumber()]);
        EXPECT_EQ(top.layout()->lineCount(), full.rows[top.blockNumber()]);
        EXPECT_TRUE(view.viewport()->rect().intersects(view.cursorRect()));
        EXPECT_EQ(view.cursorForPosition(view.cursorRect().center()).block(), caretLine);

        // While the person holds the scroll bar the rest waits: its range
        // does not move under their hand.
        scroll.setSliderDown(true);
        const int range = scroll.maximum();
        drain();
        platform::MainLoop::advance(1.0);
        EXPECT_EQ(scroll.maximum(), range);
        scroll.setSliderDown(false);

        // Later turns lay out the rest: every line has its rows at the new
        // width and the scroll range is that of the whole note laid out,
        // with no layouts kept for the lines far from view.
        platform::MainLoop::advance(1.0);
        drain();
        view.grab();
        EXPECT_EQ(rowsOf(view.document()), full.rows);
        EXPECT_EQ(scroll.maximum(), full.scrollRange);
        EXPECT_EQ(view.cursorForPosition(QPoint(5, 1)).block(), top);
        EXPECT_TRUE(view.viewport()->rect().intersects(view.cursorRect()));
        for (int blink = 0; blink < 5; ++blink) {
            platform::MainLoop::advance(scrivloom::DistantLayouts::kRestDelay * 0.4);
            view.grab();
        }
        EXPECT_LE(blocksHoldingLayouts(view.document()), near);
    }
    EXPECT_EQ(view.note().text(), text);
}

// Lines of words that wrap at a narrow width, and the same lines the
// other way round.
std::pair<QString, QString> wrappingLinesAndReversed(int count) {
    QString lines;
    QString reversed;
    for (int line = 0; line < count; ++line) {
        const QString text = QStringLiteral("line %1 ").arg(line) +
                             QStringLiteral("of words that wrap at a narrow width ").repeated(4) + u'\n';
        lines += text;
        reversed.prepend(text);
    }
    return {lines, reversed};
}

// A fixture whose note rests in the middle with the caret on its last line
// shown and no layouts kept but for the lines near the view.
class RestingNoteTest : public NoteTextViewTest {
protected:
    void rest() {
        for (int blink = 0; blink < 5; ++blink) {
            platform::MainLoop::advance(scrivloom::DistantLayouts::kRestDelay * 0.4);
            view.grab();
        }
    }
    void showTheMiddle(const QString& text) {
        setText(text);
        for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
            view.layoutManager().blockBoundingRect(block);
        }
        view.grab();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        view.grab();
        caretLine = view.cursorForPosition(QPoint(5, view.viewport()->height() - 5)).block();
        view.setTextCursor(QTextCursor(caretLine));
        view.grab();
        rest();
    }
    static void drain() {
        while (platform::Dispatch::drainMain() > 0) {
        }
    }
    // Lets the later turns lay out the rest, then checks every line's rows
    // and the scroll range against the whole of `text` laid out.
    void expectCaughtUp(const QString& text, bool wraps) {
        platform::MainLoop::advance(1.0);
        drain();
        view.grab();
        const FullLayout full = fullLayoutOf(text, view.size(), view.document()->documentMargin(), {}, wraps);
        EXPECT_EQ(rowsOf(view.document()), full.rows);
        EXPECT_EQ(view.verticalScrollBar()->maximum(), full.scrollRange);
        EXPECT_TRUE(view.viewport()->rect().intersects(view.cursorRect()));
        rest();
        EXPECT_LE(blocksHoldingLayouts(view.document()), near);
    }

    const support::ManualTime time;
    const int near = 2 * scrivloom::DistantLayouts::kKeptAround + 100;
    QTextBlock caretLine;
};

// An undo that brings back the document a long result was built aside of
// lays out at once only the lines near the view it shows, at the width the
// view has now, with the caret and the scroll where they stood; later turns
// give every line its rows at that width.
TEST_F(RestingNoteTest, ADocumentAnUndoBringsBackLaysOutTheLinesNearTheViewAtOnceAndTheRestLater) {
    const auto [before, after] = wrappingLinesAndReversed(4000);
    showTheMiddle(before);
    view.note().builtFrom = 64;
    const int caret = view.textCursor().position();
    const int scroll = view.verticalScrollBar()->value();
    ASSERT_LE(blocksHoldingLayouts(view.document()), near);

    view.note().replaceChanged(before, after);
    waitForReplacement(view);
    ASSERT_EQ(view.note().text(), after);
    for (const int width : {500, 300}) {
        SCOPED_TRACE(testing::Message() << "undone at width " << width);
        view.resize(width, 300);
        view.grab();
        drain();
        view.undo();
        ASSERT_EQ(view.note().text(), before);
        // In the same turn: the lines far from view are not laid out.
        EXPECT_LE(blocksHoldingLayouts(view.document()), near);
        view.grab();
        EXPECT_EQ(view.textCursor().position(), caret);
        EXPECT_TRUE(view.viewport()->rect().intersects(view.cursorRect()));
        if (width == 500) {
            EXPECT_EQ(view.verticalScrollBar()->value(), scroll);
            EXPECT_EQ(view.cursorForPosition(view.cursorRect().center()).block(), caretLine);
        }
        const FullLayout full = fullLayoutOf(before, view.size(), view.document()->documentMargin());
        const QTextBlock top = view.cursorForPosition(QPoint(5, 1)).block();
        EXPECT_EQ(top.lineCount(), full.rows[top.blockNumber()]);
        expectCaughtUp(before, true);
        view.redo();
        ASSERT_EQ(view.note().text(), after);
        EXPECT_LE(blocksHoldingLayouts(view.document()), near);
        expectCaughtUp(after, true);
    }
}

// Turning wrapping off or on lays out at once only the lines near the view,
// the caret's line staying in view; later turns give every line its rows.
TEST_F(RestingNoteTest, TurningWrappingOffOrOnLaysOutTheLinesNearTheViewAtOnceAndTheRestLater) {
    const QString text = wrappingLinesAndReversed(4000).first;
    showTheMiddle(text);
    ASSERT_LE(blocksHoldingLayouts(view.document()), near);
    for (const bool wraps : {false, true, false}) {
        SCOPED_TRACE(wraps ? "wrapping on" : "wrapping off");
        view.setWrapsText(wraps);
        EXPECT_LE(blocksHoldingLayouts(view.document()), near);
        view.grab();
        EXPECT_TRUE(view.viewport()->rect().intersects(view.cursorRect()));
        EXPECT_EQ(view.cursorForPosition(view.cursorRect().center()).block(), caretLine);
        const FullLayout full = fullLayoutOf(text, view.size(), view.document()->documentMargin(), {}, wraps);
        const QTextBlock top = view.cursorForPosition(QPoint(5, 1)).block();
        EXPECT_EQ(top.lineCount(), full.rows[top.blockNumber()]);
        EXPECT_EQ(top.layout()->lineCount(), full.rows[top.blockNumber()]);
        expectCaughtUp(text, wraps);
    }
    EXPECT_EQ(view.note().text(), text);
}

TEST_F(NoteTextViewTest, ALongNotesLinesFarFromViewHaveTheirRowsEstimatedAtANewWidthUntilShown) {
    const support::ManualTime time;
    // Counted as a long note, whatever its length.
    view.layoutManager().laidOutUpTo = 0;
    QString text;
    for (int line = 0; line < 4000; ++line) {
        text +=
            QStringLiteral("line %1 ").arg(line) + QStringLiteral("of words ").repeated(line % 37) + u'\n';
    }
    setText(text);
    QScrollBar& scroll = *view.verticalScrollBar();
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
        view.layoutManager().blockBoundingRect(block);
    }
    scroll.setValue(scroll.maximum() / 2);
    view.grab();
    for (int blink = 0; blink < 5; ++blink) {
        platform::MainLoop::advance(scrivloom::DistantLayouts::kRestDelay * 0.4);
        view.grab();
    }
    const QTextBlock top = view.cursorForPosition(QPoint(5, 1)).block();

    view.resize(300, 300);
    view.grab();
    platform::MainLoop::advance(1.0);
    view.grab();
    const FullLayout full = fullLayoutOf(text, view.size(), view.document()->documentMargin());
    // No line far from view was laid out for it; each has about its rows.
    EXPECT_LE(blocksHoldingLayouts(view.document()), 2 * scrivloom::DistantLayouts::kKeptAround + 100);
    const std::vector<int> rows = rowsOf(view.document());
    ASSERT_EQ(rows.size(), full.rows.size());
    for (std::size_t block = 0; block < rows.size(); ++block) {
        ASSERT_NEAR(rows[block], full.rows[block], 1) << "line " << block;
    }
    EXPECT_NEAR(scroll.maximum(), full.scrollRange, full.scrollRange / 20);
    EXPECT_EQ(view.cursorForPosition(QPoint(5, 1)).block(), top);

    // Lines shown are laid out, and have their own rows.
    scroll.setValue(scroll.maximum() / 8);
    view.grab();
    const QTextBlock shown = view.cursorForPosition(QPoint(5, view.viewport()->height() / 2)).block();
    EXPECT_LT(shown.blockNumber(), top.blockNumber() - 2 * scrivloom::DistantLayouts::kKeptAround);
    EXPECT_EQ(shown.lineCount(), full.rows[shown.blockNumber()]);
    EXPECT_EQ(shown.layout()->lineCount(), full.rows[shown.blockNumber()]);

    // Wrapping turned off right after a width change: every line is one row.
    view.resize(520, 300);
    view.grab();
    view.setWrapsText(false);
    platform::MainLoop::advance(1.0);
    view.grab();
    EXPECT_EQ(rowsOf(view.document()), std::vector<int>(rows.size(), 1));

    // In a larger font, the rows are estimated from the text laid out in it
    // (the few lines shown so far, so a little less closely).
    view.setWrapsText(true);
    QFont larger = view.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    view.setFont(larger);
    view.grab();
    view.resize(300, 300);
    view.grab();
    platform::MainLoop::advance(1.0);
    view.grab();
    const FullLayout inLarger = fullLayoutOf(text, view.size(), view.document()->documentMargin(), larger);
    EXPECT_NEAR(view.verticalScrollBar()->maximum(), inLarger.scrollRange, inLarger.scrollRange / 10);
    EXPECT_EQ(view.note().text(), text);
}

TEST_F(NoteTextViewTest, SwipesIndentAndOutdentTheLineUnderThePointer) {
    struct Case {
        const char* line;
        qreal dx;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
        bool changes;
    };
    const Case cases[] = {
        {"letter", -1, Qt::ShiftModifier, "    - letter", true},
        {"letter", -1, Qt::ControlModifier, "    * letter", true},
        {"letter", -1, Qt::NoModifier, "    letter", true},
        {"  two", 1, Qt::NoModifier, "two", true},
        {"     five", 1, Qt::NoModifier, " five", true},
        {"- item", 1, Qt::NoModifier, " item", true},
        {"letter", 1, Qt::NoModifier, "letter", false},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        setText(QStringLiteral("above\n") + line + QStringLiteral("\nbelow"));
        int marked = 0;
        int positive = 0;
        int negative = 0;
        view.shouldMarkDirty = [&] { ++marked; };
        view.swipePositive = [&] { ++positive; };
        view.swipeNegative = [&] { ++negative; };
        swipe(pointAt(6 + static_cast<int>(line.size()) - 1), c.dx, c.modifiers);
        EXPECT_EQ(view.note().text(),
                  QStringLiteral("above\n") + QString::fromUtf8(c.expected) + QStringLiteral("\nbelow"))
            << c.line << " dx " << c.dx;
        EXPECT_EQ(marked, c.changes ? 1 : 0) << c.line;
        EXPECT_EQ(positive + negative, 1);
        EXPECT_EQ(c.dx < 0 ? positive : negative, 1);
        if (c.changes) {
            view.undo();
            EXPECT_EQ(view.note().text(), QStringLiteral("above\n") + line + QStringLiteral("\nbelow"))
                << "undoable";
        }
    }
}

TEST_F(NoteTextViewTest, LineActionsIndentTheCaretsLineAndMarkText) {
    setText(QStringLiteral("one\ntwo"));
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(5);
    view.setTextCursor(cursor);
    view.lineActions().indentLine(std::nullopt, scrivloom::IndentStyle::Spaces);
    EXPECT_EQ(view.note().text(), QStringLiteral("one\n    two"));
    view.lineActions().outdentLine(std::nullopt);
    EXPECT_EQ(view.note().text(), QStringLiteral("one\ntwo"));

    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    view.lineActions().wrapSelection(scrivloom::kItalicMarker);
    EXPECT_EQ(view.note().text(), QStringLiteral("_one_\ntwo"));
}

TEST_F(NoteTextViewTest, ClickingALinkOpensItThroughTheWorkspace) {
    scrivloom::customLinkRules = {
        {QStringLiteral("PRJ-(\\d+)"), QStringLiteral("https://tracker.example/{{1}}")}};
    view.highlighter().invalidateAll();
    setText(QStringLiteral("see PRJ-42 here"));
    FakeWorkspace workspace;
    view.grab();
    click(pointAt(6));
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0], QUrl(QStringLiteral("https://tracker.example/42")));
    click(pointAt(1));
    click(pointAt(12));
    EXPECT_EQ(workspace.opened.size(), 1u) << "text beside the link opens nothing";
}

TEST_F(NoteTextViewTest, InvisibleCharactersFollowTheSetting) {
    setText(QStringLiteral("a b\tc\nd"));
    const QImage plain = view.grab().toImage();
    EXPECT_FALSE(view.showsInvisibleCharacters());
    platform::UserDefaults::standard().setBool(true, "showsInvisibleCharacters");
    const QImage marked = view.grab().toImage();
    EXPECT_TRUE(view.showsInvisibleCharacters());
    EXPECT_NE(plain, marked) << "spaces, tabs and line breaks are drawn";
    platform::UserDefaults::standard().setBool(false, "showsInvisibleCharacters");
    EXPECT_EQ(view.grab().toImage(), plain);
}

TEST(InvisibleCharacterMark, StandsForSpacesTabsAndLineBreaksOnly) {
    struct Case {
        char16_t character;
        char16_t mark;
    };
    const Case cases[] = {
        {u' ', u'\u00b7'},  {u'\u00a0', u'\u00b0'}, {u'\t', u'\u21d2'},     {u'\n', u'\u21b5'},
        {u'\r', u'\u21b5'}, {u'\u2028', u'\u21b5'}, {u'\u2029', u'\u21b5'}, {u'a', 0},
        {u'\u00b6', 0},     {u'\u2192', 0},         {u'\u00b7', 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrivloom::invisibleCharacterMark(QChar(c.character)), QChar(c.mark))
            << "U+" << std::hex << int(c.character);
    }
}

TEST_F(NoteTextViewTest, InvisibleCharactersAreDrawnAsTheirMarksInTheQuietColour) {
    setText(QStringLiteral("a b\tc\nd"));
    const QImage plain = view.grab().toImage();
    platform::UserDefaults::standard().setBool(true, "showsInvisibleCharacters");
    const QImage marked = view.grab().toImage();
    // The room of the character at `position` in the first row, a pixel in
    // from each side so that no edge of a letter beside it falls in; the
    // line break's reaches a letter's height past the end of the row.
    const auto room = [this](int position, std::optional<int> width = std::nullopt) {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        const QRect start = view.cursorRect(cursor);
        cursor.setPosition(position + 1);
        const int right = width ? start.left() + *width : view.cursorRect(cursor).left();
        return QRect(QPoint(start.left(), start.top()), QPoint(right, start.bottom())).adjusted(1, 0, -1, 0);
    };
    const QRect space = room(1);
    const QRect tab = room(3);
    const int letter = QFontMetrics(view.document()->defaultFont()).height();
    const QRect lineEnd = room(5, letter);
    const int quiet = qGray(scrivloom::namedColor(QStringLiteral("RulerText"))->rgb());
    for (const auto& [name, rect] : {std::pair{"space", space}, {"tab", tab}, {"line break", lineEnd}}) {
        ASSERT_FALSE(rect.isEmpty()) << name;
        EXPECT_NE(marked.copy(rect), plain.copy(rect)) << "the " << name << " has a mark";
        int darkest = 255;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                darkest = std::min(darkest, qGray(marked.pixel(x, y)));
            }
        }
        EXPECT_GE(darkest, quiet - 8)
            << "the " << name << "'s mark is drawn in the quiet colour, not the text's";
    }
    // A pilcrow typed after the row is not what marks its end.
    platform::UserDefaults::standard().setBool(false, "showsInvisibleCharacters");
    setText(QStringLiteral("a b\tc\u00b6\nd"));
    const QImage pilcrow = view.grab().toImage();
    EXPECT_NE(marked.copy(lineEnd), pilcrow.copy(lineEnd));
}

TEST_F(NoteTextViewTest, OnlyFilesFromOutsideAreTakenAndOnlyWithADelegate) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    QMimeData text;
    text.setText(QStringLiteral("plain text"));
    const auto entered = [&](QMimeData& data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    };
    EXPECT_FALSE(entered(files)) << "no delegate";
    RecordingDelegate delegate;
    view.dragDelegate = &delegate;
    EXPECT_TRUE(entered(files));
    EXPECT_FALSE(entered(text));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    ASSERT_EQ(delegate.dropped.size(), 1u);
    EXPECT_EQ(delegate.dropped[0], QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")));
    view.dragDelegate = nullptr;
}

TEST_F(NoteTextViewTest, ACaretMoveBeyondTheLastLineLandsOnItsStart) {
    struct Case {
        const char* text;
        qsizetype line;
        int expected;
    };
    const Case cases[] = {
        {"", 3, 0}, {"a\nb", 2, 2}, {"a\nb", 9, 2}, {"a\nb\n", 9, 2}, {"a\n\n", 5, 2}, {"a\nb", -1, 0},
    };
    for (const Case& c : cases) {
        setText(QString::fromUtf8(c.text));
        view.moveCaretToLine(c.line);
        EXPECT_EQ(view.textCursor().position(), c.expected) << c.text << " line " << c.line;
    }
}

}  // namespace

namespace {

// The person's edits reach the note through its one door: the context
// menu's items make the edits their keys make, and the note's refusal
// (the hold, a preview) refuses typing and the line actions alike.
class PersonEditsTest : public NoteTextViewTest {
protected:
    void select(int from, int to) {
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    void press(QKeySequence::StandardKey standard) {
        const QKeyCombination keys = QKeySequence::keyBindings(standard).first()[0];
        QKeyEvent event(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        QApplication::sendEvent(&view, &event);
    }
};

TEST_F(PersonEditsTest, ACutOrADeleteAcrossLinesKeepsTheLineBreaksOfWhatRemainsFromKeyAndMenuAlike) {
    // The second line ends in "\r\n", the note's own break is "\n": the
    // block after that break says so in its format, which a removal from
    // its start into the next block must leave on what remains.
    const QString note = QStringLiteral("a\nb\r\ncc\ndd");
    const struct {
        const char* name;
        std::function<void()> remove;
        bool copies;
    } rows[] = {
        {"Control+X", [this] { press(QKeySequence::Cut); }, true},
        {"Cut from the menu", [this] { fromMenu(QStringLiteral("edit-cut")); }, true},
        {"Delete from the menu", [this] { fromMenu(QStringLiteral("edit-delete")); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setText(note);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // From the start of "cc" into "dd".
        select(4, 8);
        row.remove();
        EXPECT_EQ(view.note().text(), QStringLiteral("a\nb\r\nd"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), row.copies ? QStringLiteral("cc\nd") : "before");
        view.undo();
        EXPECT_EQ(view.note().text(), note) << "one undo step";
    }
}

TEST_F(PersonEditsTest, WhileTheNoteRefusesChangesTypingAndLineActionsAreRefusedWithASign) {
    const QString note = QStringLiteral("one\ntwo");
    const struct {
        const char* name;
        std::function<void()> refuse;
        std::function<void()> allow;
    } holds[] = {
        {"the hold", [this] { view.note().hold(); }, [this] { view.note().release(std::nullopt); }},
        {"a preview", [this] { view.showPreview(QStringLiteral("earlier")); }, [this] { view.endPreview(); }},
    };
    const struct {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"a typed key", [this] { editor_test::type(&view, QStringLiteral("x")); }},
        {"Backspace",
         [this] {
             QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
             QApplication::sendEvent(&view, &backspace);
         }},
        {"italic", [this] { view.lineActions().wrapSelection(scrivloom::kItalicMarker); }},
        {"indent", [this] { view.lineActions().indentLine(5, scrivloom::IndentStyle::DashItem); }},
        {"paste", [this] { view.paste(); }},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (const auto& hold : holds) {
        for (const auto& edit : edits) {
            SCOPED_TRACE(std::string(hold.name) + ", " + edit.name);
            setText(note);
            select(4, 7);
            const QString shown = view.document()->toPlainText();
            int refused = 0;
            const QMetaObject::Connection counting =
                QObject::connect(&view, &scrivloom::NoteTextView::editRefused, [&refused] { ++refused; });
            hold.refuse();
            const QString held = view.document()->toPlainText();
            edit.edit();
            EXPECT_EQ(view.document()->toPlainText(), held) << "what is shown stays";
            EXPECT_EQ(refused, 1) << "the person is told";
            hold.allow();
            QObject::disconnect(counting);
            EXPECT_EQ(view.note().text(), note);
            EXPECT_EQ(view.document()->toPlainText(), shown);
        }
    }
}

}  // namespace
