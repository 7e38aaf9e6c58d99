/*
 * Finds the front editor and keeps an ActionRegistry refreshed as the front window, its editor and
 * the command runner change. editor() walks the ordered windows for the first EditorWindow that
 * holds a NotePane, unless a lookup replaces that walk. keepCurrent stores the registry and the
 * runner and routes their signals, and the application's, to refreshes. changed() moves the one
 * refusal observation to the current front editor. stopFollowing drops every connection and
 * pointer, after which changed() returns early.
 */
#include "Application/Shell/FrontWindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/EditorWindow.h"
#include "Application/Shell/WindowController.h"
#include "Platform/AppKit/ApplicationControl.h"

namespace scrivloom {

NotePane* FrontWindow::editor() const {
    // A non-empty lookup wins over the walk, even when it returns null.
    if (lookup_) {
        return lookup_();
    }
    for (QWidget* window : platform::ApplicationControl::orderedWindows()) {
        // A window whose first split item is not an editor is skipped, and the walk goes on.
        if (auto* editorWindow = dynamic_cast<EditorWindow*>(window)) {
            if (NotePane* editor = editorWindow->textEditorViewController()) {
                return editor;
            }
        }
    }
    return nullptr;
}

void FrontWindow::setEditorLookup(std::function<NotePane*()> lookup) {
    lookup_ = std::move(lookup);
    // Rebinds the refusal observation and refreshes, so the actions follow the replaced lookup at
    // once.
    changed();
}

ActionContext FrontWindow::actionContext() const {
    ActionContext context;
    for (QWidget* window : platform::ApplicationControl::orderedWindows()) {
        // The window found here need not be the editor's window: it is the first WindowController
        // in the order, and it stays null when there is none.
        if (auto* front = qobject_cast<WindowController*>(window)) {
            context.window = front;
            break;
        }
    }
    context.editor = editor();
    return context;
}

void FrontWindow::keepCurrent(ActionRegistry& actions, CommandRunner& runner) {
    actions_ = &actions;
    runner_ = &runner;
    // Reads actions_ at call time. stopFollowing disconnects these before actions_ is cleared.
    const auto refresh = [this] { actions_->refresh(); };
    // A run makes every other run, and every change of the note, wait; its
    // end makes Repeat possible.
    connect(&runner, &CommandRunner::runsWaitChanged, this, refresh);
    connect(&runner, &CommandRunner::runEnded, this, refresh);
    connect(&runner, &CommandRunner::outsideRunEnded, this, refresh);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { changed(); });
    // What an item needs of this machine is asked again as the person
    // comes back, perhaps from installing it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { actions_->recheckMachine(); });
    changed();
}

void FrontWindow::stopFollowing() {
    // This connection is neither to qApp nor to the runner, so the two broad disconnects below
    // would miss it.
    disconnect(refusalObservation_);
    disconnect(qApp, nullptr, this, nullptr);
    if (runner_ != nullptr) {
        disconnect(runner_, nullptr, this, nullptr);
    }
    actions_ = nullptr;
    runner_ = nullptr;
}

void FrontWindow::changed() {
    // Dropped first, so at most one editor's notices refresh the actions. Qt's disconnect does
    // nothing on an empty connection.
    disconnect(refusalObservation_);
    if (actions_ == nullptr) {
        return;
    }
    if (NotePane* front = editor()) {
        refusalObservation_ = front->observeChangeRefusal(*this, [this] { actions_->refresh(); });
    }
    // Refreshes even when there is no front editor, so the rules see that none is there.
    actions_->refresh();
}

}  // namespace scrivloom
