#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "Platform/AppKit/Alert.h"
#include "tests/support/ManualTime.h"

namespace {

void press(QWidget* box, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(box, &release);
    QApplication::processEvents();
}

// Opens `alert` as a sheet on a window of its own, lets the person see it
// for a while, presses `key` on the box and answers the button index the
// sheet ended with.
std::optional<int> answerWithKey(const platform::Alert& alert, Qt::Key key) {
    support::ManualTime time;
    QWidget window;
    window.show();
    std::optional<int> answer;
    platform::QtAlertPresenter().beginSheet(alert, &window, [&answer](int button) { answer = button; });
    auto* box = window.findChild<QMessageBox*>();
    if (box == nullptr) {
        ADD_FAILURE() << "no message box was opened";
        return std::nullopt;
    }
    QApplication::processEvents();
    box->repaint();
    time.clock().advance(1.0);
    press(box, key);
    return answer;
}

// Return presses the first button; Escape the one the alert names, else,
// of two, the second (the usual "Cancel").
TEST(QtAlert, ReturnAnswersTheFirstButtonAndEscapeTheNamedOne) {
    const QStringList buttons{QStringLiteral("Don't Store"), QStringLiteral("Store in File")};
    struct Case {
        const char* name;
        int escapeButton;
        Qt::Key key;
        int answer;
    };
    const Case cases[] = {
        {"Return", -1, Qt::Key_Return, 0},
        {"Escape, none named", -1, Qt::Key_Escape, 1},
        {"Escape, the first named", 0, Qt::Key_Escape, 0},
        {"Return, the first named for Escape", 0, Qt::Key_Return, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Alert alert{QStringLiteral("Store it?"), QString(), buttons, c.escapeButton};
        EXPECT_EQ(answerWithKey(alert, c.key), c.answer);
    }
}

}  // namespace

namespace {

// Keys typed before the person could see the alert (still queued as it
// opens, or close behind the key that raised it) would press its default
// button or the one with the focus: it takes keys only once it has been on
// the screen for a moment. The keys of the application (Quit) are not its.
TEST(QtAlert, KeysTypedBeforeThePersonCouldSeeItDoNotAnswerIt) {
    support::ManualTime time;
    QWidget window;
    window.show();
    std::optional<int> answer;
    platform::QtAlertPresenter().beginSheet(
        {QStringLiteral("Oh, no!"), QStringLiteral("Something went wrong."), {}}, &window,
        [&answer](int button) { answer = button; });
    const QPointer<QMessageBox> box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    const QPointer<QPushButton> button = box->defaultButton();
    ASSERT_NE(button, nullptr);
    // An answered box is gone.
    const auto pressAll = [&] {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
            if (box != nullptr) {
                press(box, key);
            }
            if (button != nullptr) {
                press(button, key);
            }
        }
    };

    pressAll();
    ASSERT_FALSE(answer) << "answered before it was drawn";
    QApplication::processEvents();
    box->repaint();
    time.clock().advance(0.1);
    pressAll();
    ASSERT_FALSE(answer) << "answered by a key typed a tenth of a second after it was drawn";
    EXPECT_TRUE(box->isVisible());

    time.clock().advance(0.5);
    press(button, Qt::Key_Space);
    EXPECT_EQ(answer, 0);
}

// Closing a sheet from its title bar (the ✕) answers as Escape does; an
// alert of more than two buttons that names none for Escape cannot be
// closed so.
TEST(QtAlert, ClosingASheetAnswersWithItsEscapeButton) {
    const QStringList two{QStringLiteral("Don't Store"), QStringLiteral("Store in File")};
    const QStringList four{QStringLiteral("Save Elsewhere…"), QStringLiteral("Copy to Clipboard"),
                           QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")};
    const struct {
        const char* name;
        QStringList buttons;
        int escapeButton;
        std::optional<int> answer;
    } rows[] = {
        {"two, none named", two, -1, 1},
        {"two, the first named", two, 0, 0},
        {"four, the last named", four, 3, 3},
        {"four, none named", four, -1, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.show();
        std::optional<int> answer;
        platform::QtAlertPresenter().beginSheet(
            {QStringLiteral("Store it?"), QString(), row.buttons, row.escapeButton}, &window,
            [&answer](int button) { answer = button; });
        const QPointer<QMessageBox> box = window.findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        box->close();
        QApplication::processEvents();
        EXPECT_EQ(answer, row.answer);
        if (box != nullptr && box->isVisible()) {
            box->done(0);
        }
    }
}

// A sheet whose question needs no answer any more is taken away from code:
// it goes, unanswered.
TEST(QtAlert, AnEndedSheetGoesWithoutAnAnswer) {
    QWidget window;
    window.show();
    std::optional<int> answer;
    platform::QtAlertPresenter presenter;
    presenter.beginSheet({QStringLiteral("Keep it?"),
                          QString(),
                          {QStringLiteral("Keep"), QStringLiteral("Drop"), QStringLiteral("Cancel")},
                          2},
                         &window, [&answer](int button) { answer = button; });
    const QPointer<QMessageBox> box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);

    presenter.endSheet(&window);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(box.isNull() || !box->isVisible()) << "the sheet stayed";
    EXPECT_FALSE(answer) << "answered " << answer.value_or(-1);
    presenter.endSheet(&window);  // none left: nothing happens
}

// What an alert says, such as a folder's path, can be selected and copied.
TEST(QtAlert, ItsTextsCanBeSelected) {
    QWidget window;
    window.show();
    platform::QtAlertPresenter().beginSheet({QStringLiteral("No file manager could open the folder."),
                                             QStringLiteral("/home/someone/scripts"),
                                             {}},
                                            &window, nullptr);
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    box->reject();
}

}  // namespace
