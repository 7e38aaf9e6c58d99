#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QUrl;
class QWidget;

namespace scrivloom {

// A progress indicator that follows the process-wide busy count.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void startAnimation() = 0;
    virtual void stopAnimation() = 0;
};

// The process-wide busy count and the indicators that follow it. Main thread only.
class GlobalSpinner {
public:
    // Raises the busy count. Immediately: every indicator starts now; otherwise
    // they start 5.0 s later if the application is still busy then.
    static void start(bool immediately);
    // Lowers the busy count (never below zero); at zero every indicator stops.
    static void stop();
    static int busyCount();
    // Indicators are held weakly; a destroyed one is simply skipped.
    static void registerIndicator(const std::shared_ptr<BusyIndicator>& indicator);
    // Back to idle: the busy count becomes zero and starts that are still
    // waiting for their delay are dropped; indicators stay registered. For
    // tests, which share one process-wide spinner between many runs.
    static void reset();
};

// The single-line prompt sheet as commands fill it in. The shell shows it as a
// sheet on the front editor's window; the callbacks never end the sheet
// themselves: the caller ends it through ShellServices::endSheet.
class InputWindowController {
public:
    virtual ~InputWindowController() = default;

    std::optional<QString> title;
    QString defaultInput;
    // Masks what is typed (passwords); the answer is never stored by the sheet.
    bool isSecure = false;
    std::function<void(std::optional<QString> input)> didOK;
    std::function<void()> didCancel;
};

// The multi-line prompt sheet: the same fields, with an input that takes
// line breaks as typed.
class LargeInputWindowController : public InputWindowController {};

// The front editor as commands see it.
class FrontEditor {
public:
    virtual ~FrontEditor() = default;
    virtual void setEditable(bool editable) = 0;
    // False when the editor's view is not in a window (no sheet can be shown).
    virtual bool hasWindow() const = 0;
    // The window that sheets of the commands' own making go on, or null.
    virtual QWidget* sheetWindow() const { return nullptr; }
    // Recognises the text of an image file into the review sheet, where the
    // user takes or leaves it.
    virtual void recognizeText(const QUrl& imageFile) = 0;
};

// What commands use of the application shell. The running application installs
// its delegate here; with none installed (tests of plain commands, command-line
// use) commands find no editor and show no sheet.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    static ShellServices* current();
    static void setCurrent(ShellServices* services);

    // The front editor, or nothing when no window holds one.
    virtual FrontEditor* currentTextEditorViewController() = 0;
    // Begins `sheet` on the front editor's window. False when there is no
    // front editor with a window: nothing is shown.
    virtual bool beginSheet(const std::shared_ptr<InputWindowController>& sheet) = 0;
    // Ends `sheet` on the front editor's window (nothing when there is none).
    virtual void endSheet(const std::shared_ptr<InputWindowController>& sheet) = 0;
};

}  // namespace scrivloom
