#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace platform {

// A message with a few buttons, shown either modally for the whole
// application or as a sheet on one window (window-modal: only that window
// waits for the answer).
struct Alert {
    QString messageText;
    QString informativeText;
    // Titles from right to left as they appear; none gives one "OK" button.
    // The first is the default: Return presses it.
    QStringList buttons;
    // The index of the button that Escape, or closing the alert, presses;
    // -1: of one or two buttons the last, of more none (Escape and closing
    // then do nothing). An alert whose default answer is also its safe one
    // names the first here.
    int escapeButton = -1;
};

// Shows alerts. The application uses the Qt message box; tests install one
// that records what was shown and answers at once. Main thread only.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Shows `alert` and waits for the answer: the index of the button pressed
    // (0 for the first).
    virtual int runModal(const Alert& alert) = 0;
    // Shows `alert` over `window` without blocking; `completion` (may be
    // empty) gets the index of the button pressed once the sheet ends.
    virtual void beginSheet(const Alert& alert, QWidget* window,
                            std::function<void(int button)> completion) = 0;
    // Takes away the sheet begun on `window` with beginSheet, unanswered:
    // what it asked no longer needs an answer. Its completion does not run.
    // Nothing when no such sheet is shown (one answered at once, as a test's).
    virtual void endSheet(QWidget* window) = 0;

    // The installed presenter (the Qt one unless tests installed another).
    static AlertPresenter& current();
    // Installs `presenter` (null puts the Qt one back); answers the old one.
    static std::shared_ptr<AlertPresenter> setCurrent(std::shared_ptr<AlertPresenter> presenter);
};

// The Qt message box: an application-modal box for runModal, a window-modal
// box opened on the window for beginSheet, where the window's
// application-wide keys (Quit) still act.
class QtAlertPresenter : public AlertPresenter {
public:
    int runModal(const Alert& alert) override;
    void beginSheet(const Alert& alert, QWidget* window, std::function<void(int button)> completion) override;
    void endSheet(QWidget* window) override;
};

}  // namespace platform
