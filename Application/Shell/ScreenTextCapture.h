#pragma once

#include <QObject>
#include <functional>

#include "Application/Editor/NotePane.h"
#include "Application/Shell/RunRequest.h"
#include "Application/Shell/ScreenCaptureAccess.h"

namespace scrivloom {

class ActionRegistry;
class CommandRunner;

// Captures a region of the screen for text recognition (`ocrScreen:`), one
// capture at a time: the editor's window hides while the capture runs and
// comes back at once when the capture fails, leaving nothing to review.
// Owned by the application delegate; the runner and the actions it is made
// with outlive it. Main thread only.
class ScreenTextCapture : public QObject {
    Q_OBJECT

public:
    // Adds `ocrScreen:` to `actions`. `frontEditor` answers the editor whose
    // window hides, or null; `showMainWindow` brings it back.
    ScreenTextCapture(CommandRunner& runner, ActionRegistry& actions, std::function<NotePane*()> frontEditor,
                      std::function<void()> showMainWindow);

    // How to capture: filled in by the capture part; see ScreenCaptureAccess.
    void setAccess(ScreenCaptureAccess access) { access_ = std::move(access); }
    // Starts a capture run for `request` (its result goes where the request
    // says); nothing while one is under way. Without access, an alert
    // explains how to grant it, and its first button asks for it. Answers
    // whether a run started.
    bool ocrScreen(const RunRequest& request = {});
    // A capture run is under way: activations neither pull the note nor
    // hide the window meanwhile. The capture run's start sets it and its
    // end clears it.
    bool isCapturingScreen() const { return isCapturingScreen_; }

private:
    CommandRunner* runner_;
    std::function<NotePane*()> frontEditor_;
    std::function<void()> showMainWindow_;
    ScreenCaptureAccess access_;
    bool isCapturingScreen_ = false;
};

}  // namespace scrivloom
