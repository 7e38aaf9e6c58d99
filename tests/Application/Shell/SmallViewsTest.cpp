/*
 * Tests small shell widgets by sending synthetic events straight to them with
 * QCoreApplication::sendEvent, then reading back what they report. The arrow views are bound as
 * ArrowKeys, and KeyLog fills in recording closures so each test can compare the exact sequence of
 * calls. The label tests drive enter, click and leave events, then read the cursor, font and
 * palette. The colour tests grab the widgets as images and read single pixels. Each test builds
 * its own widgets on the stack, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStringListModel>

#include "Application/Editor/NamedColors.h"
#include "Application/Shell/AppIconButton.h"
#include "Application/Shell/ArrowOutlineView.h"
#include "Application/Shell/ArrowTableView.h"
#include "Application/Shell/BackgroundColorView.h"
#include "Application/Shell/ClickableTextLabel.h"
#include "Application/Shell/OutlineColorView.h"

namespace {

using namespace scrivloom;

// Sends only a key press with no release and no modifiers. sendEvent delivers it at once, so the
// view's key handling has finished when this returns.
void press(QWidget* view, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

// Records which closures ran, in order, and what onTopRow said when `up` ran.
struct KeyLog {
    std::vector<std::string> calls;
    // Stays empty until `up` first runs.
    std::optional<bool> onTopRowAtUp;

    void install(ArrowKeys& keys) {
        // Both `this` and `keys` are captured by reference. onTopRow is therefore read when `up`
        // runs, not when install runs, and the log must stay alive while keys are pressed.
        keys.up = [this, &keys] {
            calls.push_back("up");
            onTopRowAtUp = keys.onTopRow;
        };
        keys.down = [this] { calls.push_back("down"); };
        keys.left = [this] { calls.push_back("left"); };
        keys.right = [this] { calls.push_back("right"); };
        keys.carriageReturn = [this] { calls.push_back("return"); };
    }
};

// Each case clears the log, presses one key and expects exactly one call or none. Return and Enter
// both reach the "return" closure, while A and Escape reach no closure at all.
TEST(ArrowTableView, KeysReachTheirClosuresBeforeTheTableMoves) {
    QStringListModel rows({"a", "b", "c", "d", "e"});
    ArrowTableView table;
    table.setModel(&rows);
    KeyLog log;
    log.install(table);
    struct Case {
        int key;
        const char* call;
    };
    const Case cases[] = {{Qt::Key_Down, "down"},     {Qt::Key_Left, "left"},    {Qt::Key_Right, "right"},
                          {Qt::Key_Return, "return"}, {Qt::Key_Enter, "return"}, {Qt::Key_A, nullptr},
                          {Qt::Key_Escape, nullptr}};
    for (const Case& c : cases) {
        log.calls.clear();
        press(&table, c.key);
        // A null `call` in a case means the expected log is empty. The key code is printed when a
        // case fails.
        EXPECT_EQ(log.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.key;
    }
}

TEST(ArrowTableView, UpRecordsWhetherItWasPressedOnTheFirstRow) {
    QStringListModel rows({"a", "b", "c", "d", "e"});
    ArrowTableView table;
    table.setModel(&rows);
    KeyLog log;
    log.install(table);
    // From row 3, Up reports onTopRow false and the selection still lands on row 2, so the closure
    // runs without swallowing the key. From row 0, Up reports true.
    table.selectRow(3);
    press(&table, Qt::Key_Up);
    EXPECT_EQ(log.onTopRowAtUp, false);
    EXPECT_EQ(table.selectedRow(), 2) << "the table still moves the selection";
    table.selectRow(0);
    press(&table, Qt::Key_Up);
    EXPECT_EQ(log.onTopRowAtUp, true);
}

TEST(ArrowOutlineView, KeysReachTheirClosuresAndUpKnowsTheFirstRow) {
    QStandardItemModel items;
    for (const char* name : {"a", "b", "c"}) {
        items.appendRow(new QStandardItem(QString::fromLatin1(name)));
    }
    ArrowOutlineView outline;
    outline.setModel(&items);
    KeyLog log;
    log.install(outline);
    // The outline goes by its current index, not a row selection, to decide onTopRow.
    outline.setCurrentIndex(items.index(0, 0));
    press(&outline, Qt::Key_Up);
    EXPECT_EQ(log.onTopRowAtUp, true);
    outline.setCurrentIndex(items.index(2, 0));
    press(&outline, Qt::Key_Up);
    EXPECT_EQ(log.onTopRowAtUp, false);
    press(&outline, Qt::Key_Return);
    press(&outline, Qt::Key_Space);
    // The log is never cleared here, so it holds both Ups. Space reaches no closure, so nothing
    // follows "return".
    EXPECT_EQ(log.calls, (std::vector<std::string>{"up", "up", "return"}));
}

void enter(QWidget& widget) {
    // The local, scene and global positions are all (2, 2), which lies inside the widget.
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&widget, &event);
}

void click(QWidget& widget) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press carries LeftButton in its button state and the release carries none, as a real
        // click does.
        QMouseEvent event(type, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }
}

// Runs in three phases: not clickable, clickable, and clickable turned off again. Clicks are
// counted only in the middle phase.
TEST(ClickableTextLabel, OnlyAClickableLabelReportsClicksAndShowsTheHand) {
    ClickableTextLabel label;
    label.setText(QStringLiteral("Open the folder"));
    int clicks = 0;
    QObject::connect(&label, &ClickableTextLabel::clickableLabelWasClicked, [&clicks] { ++clicks; });

    enter(label);
    click(label);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(label.font().underline());

    label.setClickable(true);
    // setClickable(true) alone, before any enter event, switches the text colour to the
    // application's link colour.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::Link));
    enter(label);
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(label.font().underline());
    click(label);
    EXPECT_EQ(clicks, 1);
    // A plain QEvent of type Leave is enough to end the hover state.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_FALSE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);

    // Turning clickable off restores the arrow cursor and the window-text colour, and the later
    // click leaves the count at 1.
    label.setClickable(false);
    enter(label);
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(label.palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
    click(label);
    EXPECT_EQ(clicks, 1);
}

TEST(ClickableTextLabel, TheDefaultAlignmentLaysTheTextOutRight) {
    ClickableTextLabel label;
    // setStyle applies `textAlignment`. Changing the field has no effect until setStyle is called
    // again.
    label.setStyle(false);
    EXPECT_TRUE(label.alignment().testFlag(Qt::AlignRight));
    label.textAlignment = Qt::AlignLeft;
    label.setStyle(false);
    EXPECT_TRUE(label.alignment().testFlag(Qt::AlignLeft));
}

TEST(AppIconButton, TheSelectionBorderFollowsSelected) {
    AppIconButton button(3);
    EXPECT_EQ(button.iconNumber(), 3);
    button.selected = true;
    // The style sheet is only rebuilt by this call, never by assigning `selected` alone.
    button.refreshSelectionBorder();
    EXPECT_TRUE(button.styleSheet().contains(QStringLiteral("1px solid")));
    button.selected = false;
    button.refreshSelectionBorder();
    EXPECT_FALSE(button.styleSheet().contains(QStringLiteral("solid")));
}

QColor pixel(QWidget& view, QPoint at) {
    // The widget is rendered into an image, and `at` is in the widget's own coordinates.
    return view.grab().toImage().pixelColor(at);
}

// An empty name or an unknown name leaves the plain colour in place. "WikiLink" takes whatever
// namedColor returns, which this test assumes exists.
TEST(NamedColorViews, ANameWinsOnlyWhenTheApplicationHasThatColour) {
    const QColor wikiLink = *namedColor(QStringLiteral("WikiLink"));
    struct Case {
        const char* name;
        QColor color;
        QColor expected;
    };
    const Case cases[] = {
        {"", Qt::white, Qt::white},
        {"", Qt::red, Qt::red},
        {"NoSuchColour", Qt::green, Qt::green},
        {"WikiLink", Qt::green, wikiLink},
    };
    for (const Case& c : cases) {
        BackgroundColorView filled;
        OutlineColorView outlined;
        for (NamedColorView* view :
             {static_cast<NamedColorView*>(&filled), static_cast<NamedColorView*>(&outlined)}) {
            view->resize(20, 20);
            view->setBackgroundColor(c.color);
            // The name is set after the plain colour, so each case checks which of the two wins.
            view->setNamedBackgroundColor(QString::fromLatin1(c.name));
            EXPECT_EQ(view->resolvedColor(), c.expected) << c.name;
        }
        // The filled view is checked at its centre. The outlined view is checked at x 0, where its
        // outline is drawn.
        EXPECT_EQ(pixel(filled, {10, 10}), c.expected) << c.name;
        EXPECT_EQ(pixel(outlined, {0, 10}), c.expected) << "the outline, " << c.name;
    }
}

// The view sits at (5, 5) over a blue backdrop. Column 5 is the view's first column and shows the
// white outline, while column 6 and the centre already show blue, so the outline is one pixel wide
// here and the inside is left unpainted.
TEST(NamedColorViews, TheOutlineIsOnePointWideAndLeavesTheInsideAlone) {
    QWidget backdrop;
    backdrop.resize(40, 40);
    QPalette colors = backdrop.palette();
    colors.setColor(QPalette::Window, Qt::blue);
    backdrop.setPalette(colors);
    backdrop.setAutoFillBackground(true);
    OutlineColorView outlined(&backdrop);
    outlined.setGeometry(5, 5, 30, 30);
    // Grabbing the parent renders the child view over it.
    const QImage shot = backdrop.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 20), QColor(Qt::white)) << "white unless set";
    EXPECT_EQ(shot.pixelColor(6, 20), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::blue));
}

}  // namespace
