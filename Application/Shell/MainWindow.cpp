#include "Application/Shell/MainWindow.h"

#include <QAction>
#include <QMenuBar>

#include "Application/Editor/DataHelper.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Integrations/InstalledEngines.h"
#include "Application/Integrations/ReviewSheet.h"
#include "Application/Integrations/ZScreenCapture.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/GlobalSpinnerView.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/OutsideRequests.h"
#include "Application/Shell/PreviewerStream.h"
#include "Application/Shell/ScreenTextCapture.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/SettingsFileAlert.h"
#include "Application/Shell/WindowViews.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {
namespace {

// The screen can be captured while a region-capture program is installed;
// the capture's review sheet comes back on `window`, which stepped aside.
ScreenCaptureAccess screenCaptureAccess(WindowController& window) {
    const QPointer<WindowController> shownOn(&window);
    return {[] { return ScreenCapture::installedProgram().has_value(); }, nullptr,
            [shownOn] {
                return std::make_shared<ZScreenCapture>(ZScreenCapture::Environment{
                    ScreenCapture::installedProgram(), [] { return std::make_shared<ReviewSheet>(); },
                    [shownOn](const std::shared_ptr<ConfirmOCRWindowController>& sheet) {
                        if (shownOn != nullptr) {
                            platform::ApplicationControl::activateIgnoringOtherApps(shownOn);
                        }
                        static_cast<ReviewSheet&>(*sheet).beginSheet(shownOn);
                    }});
            }};
}

}  // namespace

MainWindow::MainWindow(MainWindowServices services)
    : services_(std::move(services)),
      window_(std::make_unique<WindowController>(&services_.runner, &services_.menus.actions())) {
    installWindowViews(services_.frontEditor);
    editor_ = new TextEditorViewController(*this, DataHelper::shared(), installedRecognitionEngines());
    info_ = new NoteInfoViewController;
    editor_->setNoteInfoViewController(info_);
    window_->windowDidLoad(editor_, editor_, info_);
    buildMainMenu(*window_->menuBar(), services_.menus);
    if (services_.windowLoaded) {
        services_.windowLoaded();
    }
    services_.screenCapture.setAccess(screenCaptureAccess(*window_));
    offerCancel();
    tellSettingsFileNotices();
    // A bound hot key can bring a closed window back, and only a running
    // process answers it; starting Scrivloom again brings it back as well.
    window_->hidesWhenClosed = [&outside = services_.outsideRequests] { return outside.aHotKeyIsBound(); };
}

void MainWindow::offerCancel() {
    // Escape in the window, while a run is under way.
    window_->addAction(services_.menus.actions().action(selectors::kCancelOperation));
    CommandRunner* runner = &services_.runner;
    QObject::connect(window_->spinner(), &GlobalSpinnerView::cancelRequested, runner,
                     [runner] { runner->cancelRun(); });
    window_->spinner()->setCancellable([runner] { return runner->runIsCancellable(); });
}

void MainWindow::tellSettingsFileNotices() {
    // Met at the start, before there was a window, or by a later change on
    // any thread: each is said in the window's bar once, without taking the
    // keys of a person who types meanwhile.
    settings_ = &platform::UserDefaults::standard();
    settings_->setNoticeHandler(
        [shownOn = QPointer<TextEditorViewController>(editor_)](const platform::SettingsFileNotice& notice) {
            platform::Dispatch::main().async([shownOn, notice] {
                if (shownOn != nullptr) {
                    shownOn->tellUnasked(QStringLiteral("settingsFile:") + QString::number(int(notice.kind)),
                                         SaveFailureBar::lineOf(settingsFileAlert(notice)));
                }
            });
        });
}

MainWindow::~MainWindow() {
    // What is met later waits for the next window.
    settings_->setNoticeHandler({});
}

void MainWindow::saveBeforeQuitting() {
    // However the application ends, edited standard input goes back.
    services_.outsideRequests.printStandardInputText();
    // Rearranging that was never saved ends as a cancel would, which lets
    // a text pulled by sync meanwhile reach the note before it is written.
    if (window_->isReorderingText()) {
        window_->cancelReorder();
    }
    editor_->saveBeforeEnd();
}

void MainWindow::keepNoteNotSaved() {
    editor_->keepNoteNotSaved();
}

std::optional<QString> MainWindow::standardInputText() const {
    return services_.outsideRequests.stdinText();
}

bool MainWindow::isStreamingToMarked() const {
    return services_.previewerStream.isStreamingToMarked();
}

bool MainWindow::finishCommand(const std::optional<QString>& output, bool quiet) {
    return services_.runner.finishCommand(output, quiet);
}

bool MainWindow::runIsCancellable() const {
    return services_.runner.runIsCancellable();
}

std::shared_ptr<ConfirmOCRWindowController> MainWindow::makeReviewSheet() {
    return std::make_shared<ReviewSheet>();
}

void MainWindow::beginReviewSheet(const std::shared_ptr<ConfirmOCRWindowController>& sheet) {
    if (auto* reviewSheet = dynamic_cast<ReviewSheet*>(sheet.get())) {
        reviewSheet->beginSheet(window_.get());
    }
}

void MainWindow::endReviewSheet(const std::shared_ptr<ConfirmOCRWindowController>& sheet) {
    if (auto* reviewSheet = dynamic_cast<ReviewSheet*>(sheet.get())) {
        reviewSheet->endSheet();
    }
}

ShellServices* MainWindow::sheetHost() {
    return &services_.sheetHost;
}

}  // namespace scrivloom
