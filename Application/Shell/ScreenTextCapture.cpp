#include "Application/Shell/ScreenTextCapture.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "Application/Integrations/ScreenCapture.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Workspace.h"

namespace scrivloom {

namespace {

const QString kCaptureAlertTitle = QStringLiteral("Screen Recording Permission Required");

// This desktop grants no screen-recording permission; what stands in the
// way is that none of the capture programs is installed, and the person can
// mend that only when told which ones would do.
QString captureAlertText() {
    QStringList names;
    for (const CaptureProgram& program : ScreenCapture::knownPrograms()) {
        names.append(program.program);
    }
    const QString last = names.takeLast();
    return QStringLiteral(
               "To capture text from the screen, Scrivloom runs one of these programs: %1 or %2. "
               "None of them was found.\n\nInstall one of them and try again.")
        .arg(names.join(QStringLiteral(", ")), last);
}

// Desktops have no common settings page for screen capture; the help page
// says what the capture needs on each kind of session.
const QString kCaptureHelpPage = QStringLiteral("https://scrivloom.org/help#screen-capture");

}  // namespace

ScreenTextCapture::ScreenTextCapture(CommandRunner& runner, ActionRegistry& actions,
                                     std::function<NotePane*()> frontEditor,
                                     std::function<void()> showMainWindow)
    : runner_(&runner), frontEditor_(std::move(frontEditor)), showMainWindow_(std::move(showMainWindow)) {
    // Asks for the right to capture the screen before its run starts.
    actions.add(selectors::kOCRScreen,
                ActionRules::running([this](const RunRequest& request) { return ocrScreen(request); })
                    .shownAs(QObject::tr("Capture Text From Screen"))
                    .startingRun());
    // A capture hid the window and blocks a second capture until its run
    // ends; a capture that failed leaves nothing to review, so the window
    // comes back at once.
    connect(runner_, &CommandRunner::runEnded, this, [this](CompletionKind kind, bool success) {
        if (kind == CompletionKind::ScreenCapture) {
            isCapturingScreen_ = false;
            if (!success) {
                showMainWindow_();
            }
        }
    });
}

bool ScreenTextCapture::ocrScreen(const RunRequest& request) {
    if (isCapturingScreen_) {
        return false;
    }
    if (access_.isGranted()) {
        isCapturingScreen_ = true;
        if (NotePane* editor = frontEditor_(); editor && editor->hostWindow()) {
            // Hidden, not closed: closing the last window would end the application.
            editor->hostWindow()->hide();
        }
        return runner_->runCommand(access_.makeCapture(), CompletionKind::ScreenCapture, request);
    }
    const int answer = platform::AlertPresenter::current().runModal(
        {kCaptureAlertTitle,
         captureAlertText(),
         {QStringLiteral("View Instructions..."), QStringLiteral("Cancel")}});
    if (answer == 0) {
        platform::Workspace::shared().openURL(QUrl(kCaptureHelpPage));
        if (access_.request) {
            access_.request();
        }
    }
    return false;
}

}  // namespace scrivloom
