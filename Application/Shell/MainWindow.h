#pragma once

#include <functional>
#include <memory>

#include "Application/Editor/EditorHost.h"
#include "Application/Editor/TextEditorViewController.h"
#include "Application/Shell/WindowController.h"

namespace platform {
class UserDefaults;
}

namespace scrivloom {

class CommandRunner;
class MenuSources;
class NoteInfoViewController;
class OutsideRequests;
class PreviewerStream;
class ScreenTextCapture;
class ShellServices;

// What the main window uses of the application delegate; each outlives the
// window.
struct MainWindowServices {
    // Runs the commands; Escape and the busy indicator cancel its run.
    CommandRunner& runner;
    // The standard input text, and whether a hot key can bring a closed
    // window back.
    OutsideRequests& outsideRequests;
    PreviewerStream& previewerStream;
    // Given the way to capture the screen from this window.
    ScreenTextCapture& screenCapture;
    // Where the editor's prompts go.
    ShellServices& sheetHost;
    MenuSources& menus;
    // The application's front editor, for the window's views.
    std::function<NotePane*()> frontEditor;
    // Told once the window holds its editor: the application's actions act
    // on the front window and its editor, and follow its note's hold.
    std::function<void()> windowLoaded;
};

// The application's main window as the main interface builds it: the window
// controller holding the editor pane and the statistics panel, its toolbar
// and its menu bar, with the editor attached to the delegate. Lives until
// the process ends.
class MainWindow : public EditorHost {
public:
    explicit MainWindow(MainWindowServices services);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    WindowController& windowController() { return *window_; }
    TextEditorViewController& textEditorViewController() { return *editor_; }

    // Writes unsaved changes of the note to its file before the process ends;
    // rearranging still under way is cancelled first.
    void saveBeforeQuitting();
    // For an end that asks nothing, after saveBeforeQuitting: the display
    // went away, so no window can ask what becomes of a note that could not
    // be saved; its text is kept where it can be, and standard error says
    // where (TextEditorViewController::keepNoteNotSaved).
    void keepNoteNotSaved();

    // EditorHost
    std::optional<QString> standardInputText() const override;
    bool isStreamingToMarked() const override;
    bool finishCommand(const std::optional<QString>& output, bool quiet) override;
    bool runIsCancellable() const override;
    std::shared_ptr<ConfirmOCRWindowController> makeReviewSheet() override;
    void beginReviewSheet(const std::shared_ptr<ConfirmOCRWindowController>& sheet) override;
    void endReviewSheet(const std::shared_ptr<ConfirmOCRWindowController>& sheet) override;
    ShellServices* sheetHost() override;

private:
    // Escape in the window, or a click on the busy indicator, cancels the
    // run under way.
    void offerCancel();
    // Shows on the window what the settings say of their file: set aside,
    // left unread, or not written (SettingsFileAlert.h).
    void tellSettingsFileNotices();

    MainWindowServices services_;
    std::unique_ptr<WindowController> window_;
    TextEditorViewController* editor_ = nullptr;
    NoteInfoViewController* info_ = nullptr;
    // The settings whose notices the window shows.
    platform::UserDefaults* settings_ = nullptr;
};

}  // namespace scrivloom
