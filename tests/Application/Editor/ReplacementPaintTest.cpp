#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTextBlock>
#include <functional>
#include <vector>

#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteTextView.h"
#include "tests/Application/Editor/EditorFixture.h"

// A long whole-note result goes into the document in slices, between which
// the window draws and answers. What it draws meanwhile must be the note as
// it was or the whole result, never a note half made: a person watching a
// long note being sorted saw old lines slide past for a second before the
// sorted ones came to rest.

namespace {

using editor_test::EditorSettings;

// Calls `paint` each time a watched widget is painted, before it is.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(std::function<void(QObject*)> paint) : paint_(std::move(paint)) {}
    void watch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            paint_(watched);
        }
        return false;
    }

private:
    std::function<void(QObject*)> paint_;
};

// What the view was about to draw at one paint.
struct Painted {
    enum class State { Before, Result, HalfMade };
    State state;
    bool caretInView;
};

class ReplacementPaintTest : public ::testing::Test {
protected:
    ReplacementPaintTest() {
        view.resize(600, 400);
        ruler->setVisible(true);
        for (int line = 0; line < kLines; ++line) {
            const QString text =
                QStringLiteral("line %1 of the note\n").arg(kLines - line, 5, 10, QLatin1Char('0'));
            before += text;
            result.prepend(text);
        }
        view.note().replaceWhole(before);
        view.note().clearUndoHistory();
        QTextCursor caret = view.textCursor();
        caret.movePosition(QTextCursor::End);
        view.setTextCursor(caret);
        view.show();
        view.ensureCursorVisible();
        settle();
    }
    void settle() {
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }
    QString documentText() const {
        return view.lines().text(0, view.document()->characterCount() - 1, view.note().lineBreak());
    }
    bool caretInView() const { return view.viewport()->rect().intersects(view.cursorRect()); }

    static constexpr int kLines = 2000;
    EditorSettings settings;
    scrivloom::NoteTextView view;
    scrivloom::LineNumbersRulerView* ruler = new scrivloom::LineNumbersRulerView(&view);
    QString before;
    QString result;
};

TEST_F(ReplacementPaintTest, ALongResultIsShownWholeAtTheCaretAndNeverHalfMade) {
    std::vector<Painted> painted;
    PaintWatcher watcher([&](QObject*) {
        const QString shown = documentText();
        const auto state = shown == before   ? Painted::State::Before
                           : shown == result ? Painted::State::Result
                                             : Painted::State::HalfMade;
        painted.push_back({state, caretInView()});
    });
    watcher.watch(view.viewport());
    watcher.watch(ruler);
    view.note().slicedFrom = 64;
    view.note().sliceUnits = 2048;

    ASSERT_FALSE(view.note().replaceChanged(before, result).has_value());
    ASSERT_TRUE(view.isReplacing()) << "the result went in at once: this case shows nothing of slices";
    for (int turn = 0; turn < 10000 && view.isReplacing(); ++turn) {
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(view.isReplacing()) << "the slices never ended";
    settle();

    ASSERT_EQ(documentText(), result);
    int halfMade = 0;
    for (const Painted& each : painted) {
        halfMade += each.state == Painted::State::HalfMade ? 1 : 0;
    }
    EXPECT_EQ(halfMade, 0) << "of " << painted.size() << " paints, these showed a note half made";
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back().state, Painted::State::Result) << "the result was never drawn";
    for (const Painted& each : painted) {
        if (each.state == Painted::State::Result) {
            EXPECT_TRUE(each.caretInView) << "the result was drawn away from the caret";
        }
    }
    EXPECT_TRUE(caretInView());
}

}  // namespace
