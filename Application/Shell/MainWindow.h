#pragma once

#include <memory>

#include "Application/Editor/EditorHost.h"
#include "Application/Shell/NoteEditorAccess.h"
#include "Application/Shell/WindowController.h"

namespace scrivloom {

class AppDelegate;
class NoteInfoViewController;

// The application's main window as the main interface builds it: the window
// controller holding the editor pane and the statistics panel, its toolbar
// and its menu bar, with the editor attached to the delegate. Lives until
// the process ends.
class MainWindow : public EditorHost {
public:
    explicit MainWindow(AppDelegate& delegate);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    WindowController& windowController() { return *window_; }
    TextEditorViewController& textEditorViewController() { return *editor_; }

    // Writes unsaved changes of the note to its file before the process ends;
    // rearranging still under way is cancelled first.
    void saveBeforeQuitting();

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

    AppDelegate& delegate_;
    std::unique_ptr<WindowController> window_;
    TextEditorViewController* editor_ = nullptr;
    NoteInfoViewController* info_ = nullptr;
    std::unique_ptr<NoteEditorAccess> access_;
};

}  // namespace scrivloom
