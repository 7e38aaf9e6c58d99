#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QWidget>
#include <algorithm>
#include <map>

#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/NoteTextView.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Editor/EditorFixture.h"

// A key repaints what it changed: the caret's line (and, where lines move,
// the lines from there down), in the text and in the gutter beside it, and
// nothing above. A view that repaints the whole of itself for every key
// spends on a long note's window many times what the key needs.

namespace {

using editor_test::EditorSettings;

// The region each watched widget is painted over, from the moment it starts
// watching.
class PaintRecorder : public QObject {
public:
    void watch(QWidget* widget) {
        regions[widget] = QRegion();
        widget->installEventFilter(this);
    }
    std::map<QObject*, QRegion> regions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && regions.contains(watched)) {
            regions[watched] += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The view, with where its lines lie in view.
class ShownView : public scrivloom::NoteTextView {
public:
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;
};

struct KeyCase {
    const char* name;
    int key;
    QString sent;
    // Where the caret stands before the key in line kLineInView; -1 for
    // its end.
    int column;
    bool wraps;
    bool invisibles;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyRepaintTest : public ::testing::TestWithParam<KeyCase> {
protected:
    static constexpr int kLines = 3000;
    static constexpr int kLineInView = 3;

    KeyRepaintTest() {
        view.resize(786, 524);
        ruler->setVisible(true);
    }
    ~KeyRepaintTest() override {
        platform::UserDefaults::standard().setBool(false, "showsInvisibleCharacters");
    }

    // A long note, every line in view long enough to wrap in a narrow view
    // when wrapping is on, with the caret in line kLineInView at `column`;
    // shown, focused, and wholly painted.
    void showNote(const KeyCase& c) {
        QString text;
        for (int line = 1; line <= kLines; ++line) {
            text += QStringLiteral("line %1 ").arg(line) + editor_test::longLine(c.wraps ? 160 : 12) + u'\n';
        }
        view.setWrapsText(c.wraps);
        platform::UserDefaults::standard().setBool(c.invisibles, "showsInvisibleCharacters");
        // As a note is opened: a long one is built aside and shown whole.
        view.note().load(text, {});
        view.note().finishLoading();
        ASSERT_FALSE(view.isLoading());
        QTextCursor caret(view.document()->findBlockByNumber(kLineInView - 1));
        caret.setPosition(caret.block().position() + (c.column < 0 ? caret.block().length() - 1 : c.column));
        view.setTextCursor(caret);
        view.show();
        QApplication::setActiveWindow(&view);
        view.setFocus();
        settle();
        ASSERT_TRUE(view.hasFocus());
        ASSERT_GT(view.document()->findBlockByNumber(kLineInView - 1).layout()->lineCount(), c.wraps ? 1 : 0);
    }
    void settle() {
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }
    // The rows of the caret's line before the key and after it, in viewport
    // coordinates, from the left edge to the right.
    QRect caretLineBand() const {
        const QTextBlock block = view.textCursor().block();
        const QRectF line = view.blockBoundingGeometry(block).translated(view.contentOffset());
        return QRectF(0, line.top(), view.viewport()->width(), line.height()).toAlignedRect();
    }

    // Presses the key of `c` and checks what it repainted.
    void pressAndCheck(const KeyCase& c);

    EditorSettings settings;
    ShownView view;
    scrivloom::LineNumbersRulerView* ruler = new scrivloom::LineNumbersRulerView(&view);
};

TEST_P(KeyRepaintTest, AKeyRepaintsTheCaretsLineAndWhatMovedNotTheWholeView) {
    const KeyCase& c = GetParam();
    showNote(c);
    pressAndCheck(c);
}

TEST_P(KeyRepaintTest, ACaretThatStoodInTheLineCutByTheFootOfTheViewLeavesNothingBehind) {
    const KeyCase& c = GetParam();
    showNote(c);
    const QTextCursor home = view.textCursor();
    // Only the part of its box inside the view was drawn, and so only that
    // part is ever painted over again.
    const int top = view.verticalScrollBar()->value();
    view.setTextCursor(view.cursorForPosition(QPoint(20, view.viewport()->height() - 2)));
    view.verticalScrollBar()->setValue(top);
    ASSERT_GT(view.cursorRect().bottom(), view.viewport()->height());
    settle();
    view.setTextCursor(home);
    settle();
    pressAndCheck(c);
}

void KeyRepaintTest::pressAndCheck(const KeyCase& c) {
    const QRect before = caretLineBand();
    const int blocks = view.document()->blockCount();
    const int caretX = view.cursorRect().left();
    const int scrolled = view.verticalScrollBar()->value();
    const auto labelsBefore = ruler->visibleLabels();
    PaintRecorder recorder;
    recorder.watch(view.viewport());
    recorder.watch(ruler);

    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.sent);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier, c.sent);
    QApplication::sendEvent(&view, &release);
    settle();

    const QRect after = caretLineBand();
    ASSERT_EQ(view.verticalScrollBar()->value(), scrolled) << "the caret's line stays in view";
    // The caret's line as it was and as it is, with a pixel beyond each edge
    // (for the antialiased caret and the text's own rounding); where the
    // key moved the lines below (it added or took away a line, or a row of
    // the caret's), everything under it. In a line of one row, the text
    // before the key keeps its place: a few characters before the caret
    // (the one Backspace takes, a neighbour whose kerning changes, the
    // caret's own box) and what follows them.
    QRect allowed = before.united(after).adjusted(0, -1, 0, 1);
    const bool linesMoved = view.document()->blockCount() != blocks || before.height() != after.height();
    if (linesMoved) {
        allowed.setBottom(view.viewport()->height());
    } else if (view.textCursor().block().layout()->lineCount() == 1) {
        allowed.setLeft(caretX - 4 * QFontMetrics(view.font()).horizontalAdvance(u'w'));
    }
    const QRegion text = recorder.regions[view.viewport()];
    EXPECT_FALSE(text.isEmpty()) << "the key shows";
    EXPECT_TRUE((text - allowed).isEmpty())
        << "the text view repainted " << text.boundingRect().y() << ".." << text.boundingRect().bottom()
        << " of 0.." << view.viewport()->height() << "; the key changed " << allowed.top() << ".."
        << allowed.bottom();
    // In the gutter, the rows of the numbers that changed or moved, as far
    // as a number's drawing reaches (a few pixels around it).
    const auto labelsAfter = ruler->visibleLabels();
    QRegion gutterAllowed;
    const auto missingFrom = [this, &gutterAllowed](const auto& labels, const auto& others) {
        for (const auto& label : labels) {
            const bool kept = std::any_of(others.begin(), others.end(), [&label](const auto& other) {
                return other.number == label.number && other.rect == label.rect;
            });
            if (!kept) {
                gutterAllowed +=
                    QRect(0, qFloor(label.rect.top()) - 5, ruler->width(), qCeil(label.rect.height()) + 10);
            }
        }
    };
    missingFrom(labelsBefore, labelsAfter);
    missingFrom(labelsAfter, labelsBefore);
    const QRegion gutter = recorder.regions[ruler];
    EXPECT_TRUE((gutter - gutterAllowed).isEmpty())
        << "the gutter repainted " << gutter.boundingRect().y() << ".." << gutter.boundingRect().bottom()
        << " where " << gutterAllowed.rectCount() << " numbers changed";

    // What the repaints left on the screen is what drawing the whole view
    // anew shows (drawn after the regions were taken: it paints all).
    const QImage shown =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, drawn) << "the repaints left stale pixels";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyRepaintTest,
    ::testing::Values(
        KeyCase{"Letter", Qt::Key_X, QStringLiteral("x"), 5, false, false},
        KeyCase{"BackspaceWithinALine", Qt::Key_Backspace, QString(), 5, false, false},
        KeyCase{"Enter", Qt::Key_Return, QStringLiteral("\r"), 5, false, false},
        KeyCase{"EnterAtTheEndOfALine", Qt::Key_Return, QStringLiteral("\r"), -1, false, false},
        KeyCase{"BackspaceJoiningLines", Qt::Key_Backspace, QString(), 0, false, false},
        KeyCase{"LetterWithInvisibles", Qt::Key_X, QStringLiteral("x"), 5, false, true},
        KeyCase{"EnterWithInvisibles", Qt::Key_Return, QStringLiteral("\r"), 5, false, true},
        KeyCase{"LetterAtTheEndOfAWrappedLine", Qt::Key_X, QStringLiteral("x"), -1, true, false},
        KeyCase{"BackspaceAtTheEndOfAWrappedLine", Qt::Key_Backspace, QString(), -1, true, false},
        KeyCase{"LetterThatWrapsALineAnew", Qt::Key_X, QStringLiteral("x"), 5, true, false},
        KeyCase{"EnterInAWrappedLine", Qt::Key_Return, QStringLiteral("\r"), 5, true, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Holds the caret still while it lives: the caret blinks at the platform's
// rate, which repaints its box on its own whenever a half period passes, and
// a load on a busy machine can take longer than that.
class SteadyCaret {
public:
    SteadyCaret() : flashTime_(QApplication::cursorFlashTime()) { QApplication::setCursorFlashTime(0); }
    ~SteadyCaret() { QApplication::setCursorFlashTime(flashTime_); }
    SteadyCaret(const SteadyCaret&) = delete;
    SteadyCaret& operator=(const SteadyCaret&) = delete;

private:
    int flashTime_;
};

}  // namespace

// The end of a long note's load puts the whole document in place of the
// first lines the view shows: the lines in view keep their pixel rows, in
// the text and in the gutter, and nothing there is painted anew, whether the
// view wraps its lines or not and wherever in the first lines it was
// scrolled to, or at the note's end, which Control+End showed before the
// lines between came in. The caret stands still and shown throughout, so
// that what is painted is what the load's end painted, the caret included.
TEST(LoadEndRepaintTest, TheEndOfALoadMovesNoLineAndRepaintsNothing) {
    const SteadyCaret steady;
    const struct {
        const char* name;
        bool wraps;
        int scrolledRows;
        bool atEnd;
    } rows[] = {
        {"at the top", true, 0, false},
        {"at the top, unwrapped", false, 0, false},
        {"scrolled down", true, 40, false},
        {"at the end", true, 0, true},
        {"at the end, unwrapped", false, 0, true},
    };
    QString text;
    for (int line = 1; line <= 20000; ++line) {
        text += QStringLiteral("line %1 ").arg(line) + editor_test::longLine(160) + u'\n';
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EditorSettings settings;
        ShownView view;
        view.resize(786, 524);
        auto* ruler = new scrivloom::LineNumbersRulerView(&view);
        ruler->setVisible(true);
        view.setWrapsText(row.wraps);
        bool loaded = false;
        view.note().load(text, [&loaded] { loaded = true; });
        view.show();
        QApplication::setActiveWindow(&view);
        view.setFocus();
        view.verticalScrollBar()->setValue(row.scrolledRows);
        if (row.atEnd) {
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(&view, &end);
        }
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(view.isLoading());
        const auto shownTop = [&view] {
            const QTextBlock top = view.firstVisibleBlock();
            return std::pair(top.text(),
                             view.blockBoundingGeometry(top).translated(view.contentOffset()).top());
        };
        const auto before = shownTop();
        // The scroll bars do change: they measure the whole note now.
        const auto drawn = [&view, ruler] {
            return std::pair(view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             ruler->grab().toImage().convertToFormat(QImage::Format_RGB32));
        };
        const auto drawnBefore = drawn();
        PaintRecorder recorder;
        recorder.watch(view.viewport());
        recorder.watch(ruler);

        ASSERT_TRUE(platform::MainLoop::runUntil([&loaded] { return loaded; }, 60));
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(shownTop(), before) << "the first line in view moved";
        const QRegion painted = recorder.regions[view.viewport()];
        EXPECT_TRUE(painted.isEmpty())
            << "the text view repainted " << painted.boundingRect().y() << ".."
            << painted.boundingRect().bottom() << " of 0.." << view.viewport()->height();
        // Beside the lines: the gutter reaches down beside the horizontal
        // scroll bar, which is drawn anew when the whole note is wider.
        const QRegion numbered =
            recorder.regions[ruler].intersected(QRect(0, 0, ruler->width(), view.viewport()->height()));
        EXPECT_TRUE(numbered.isEmpty()) << "the gutter repainted " << numbered.boundingRect().y() << ".."
                                        << numbered.boundingRect().bottom();
        const auto drawnAfter = drawn();
        EXPECT_TRUE(drawnAfter.first == drawnBefore.first) << "the text view shows another picture";
        EXPECT_TRUE(drawnAfter.second == drawnBefore.second) << "the gutter shows another picture";
    }
}
