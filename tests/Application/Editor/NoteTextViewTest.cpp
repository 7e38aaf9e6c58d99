#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTextBlock>

#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "tests/Application/Editor/EditorFixture.h"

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
        view.replaceAllText(text);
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
    void click(const QPoint& point) {
        QMouseEvent press(QEvent::MouseButtonPress, point, view.viewport()->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, view.viewport()->mapToGlobal(point),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &release);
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
    view.replaceAllText(QStringLiteral("first"));
    EXPECT_EQ(view.string(), QStringLiteral("first"));
    view.replaceAllText(QStringLiteral("second\nline"));
    view.replaceAllText(QStringLiteral("second\nline"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("second\nline"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("first"));
}

TEST_F(NoteTextViewTest, TextKeepsItsCharactersAsTheyWere) {
    const QString text = QString::fromUtf16(u"tab\there\u00a0nbsp \u2028 line sep\n\U0001F600\n");
    setText(text);
    EXPECT_EQ(view.string(), text);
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
        EXPECT_EQ(view.string(), QString::fromUtf8(c.shown));
        view.moveCursor(QTextCursor::End);
        editor_test::type(&view, QStringLiteral("\n"));
        EXPECT_EQ(view.string(), QString::fromUtf8(c.afterNewLine));
    }
}

TEST_F(NoteTextViewTest, TextPutInKeepsItsLineBreaksAndANewLineInItGetsTheNotesOwn) {
    setText(QStringLiteral("one\ntwo"));
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(3);
    view.setTextCursor(cursor);
    view.lines().insert(cursor, QStringLiteral("\r\nx\r\ny"));
    EXPECT_EQ(view.string(), QStringLiteral("one\r\nx\r\ny\ntwo"));
    EXPECT_EQ(view.textIn(2, 4), QStringLiteral("e\r\nx\r\n"));
    // A Return inside "x" splits it: the part before keeps the break before
    // it, the part after gets the note's own.
    cursor.setPosition(5);
    view.setTextCursor(cursor);
    editor_test::type(&view, QStringLiteral("\n"));
    EXPECT_EQ(view.string(), QStringLiteral("one\r\nx\n\r\ny\ntwo"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("one\r\nx\r\ny\ntwo"));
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
    EXPECT_EQ(view.string(), text);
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
        EXPECT_EQ(view.string(),
                  QStringLiteral("above\n") + QString::fromUtf8(c.expected) + QStringLiteral("\nbelow"))
            << c.line << " dx " << c.dx;
        EXPECT_EQ(marked, c.changes ? 1 : 0) << c.line;
        EXPECT_EQ(positive + negative, 1);
        EXPECT_EQ(c.dx < 0 ? positive : negative, 1);
        if (c.changes) {
            view.undo();
            EXPECT_EQ(view.string(), QStringLiteral("above\n") + line + QStringLiteral("\nbelow"))
                << "undoable";
        }
    }
}

TEST_F(NoteTextViewTest, KeyboardActionsIndentTheCaretsLineAndMarkText) {
    setText(QStringLiteral("one\ntwo"));
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(5);
    view.setTextCursor(cursor);
    const QList<QAction*> actions = view.editingActions();
    ASSERT_EQ(actions.size(), 6);
    for (QAction* action : actions) {
        EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
    actions[2]->trigger();
    EXPECT_EQ(view.string(), QStringLiteral("one\n    two"));
    actions[5]->trigger();
    EXPECT_EQ(view.string(), QStringLiteral("one\ntwo"));

    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    view.italicText();
    EXPECT_EQ(view.string(), QStringLiteral("_one_\ntwo"));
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
