#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>
#include <optional>

#include "Platform/AppKit/Alert.h"

namespace {

// Opens `alert` as a sheet on a window of its own, presses `key` on the box
// and answers the button index the sheet ended with.
std::optional<int> answerWithKey(const platform::Alert& alert, Qt::Key key) {
    QWidget window;
    window.show();
    std::optional<int> answer;
    platform::QtAlertPresenter().beginSheet(alert, &window, [&answer](int button) { answer = button; });
    auto* box = window.findChild<QMessageBox*>();
    if (box == nullptr) {
        ADD_FAILURE() << "no message box was opened";
        return std::nullopt;
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QApplication::processEvents();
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
