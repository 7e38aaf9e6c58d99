#include "Application/Shell/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "Application/Commands/Settings.h"
#include "Application/Shell/ApplicationActions.h"
#include "Application/Shell/CommandActions.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Docker.h"
#include "Application/Shell/EditingActions.h"
#include "Application/Shell/EditorActions.h"
#include "Application/Shell/EditorWindow.h"
#include "Application/Shell/GlobalHotKeys.h"
#include "Application/Shell/ScrivloomApplication.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/WindowActions.h"
#include "Application/Shell/WindowController.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/SoftwareUpdater.h"

namespace scrivloom {

namespace {

AppDelegate*& installedDelegate() {
    static AppDelegate* delegate = nullptr;
    return delegate;
}

std::string updateFeedAddress() {
    return settings::updateFeedURL().get().value_or(std::string());
}

}  // namespace

AppDelegate::AppDelegate()
    : updater_(std::make_unique<platform::SoftwareUpdater>(QCoreApplication::applicationVersion(),
                                                           updateFeedAddress)),
      sheets_([this]() -> QWidget* {
          NotePane* editor = frontEditor();
          return editor != nullptr ? editor->hostWindow() : nullptr;
      }),
      runner_(std::make_unique<CommandRunner>([this] { return frontEditor(); }, *this)),
      actions_(std::make_unique<ActionRegistry>(
          ActionRefusals{[this](const RunRequest& request) { return runner_->runRefusal(request); },
                         [this] { return runner_->changeRefusal(); }},
          [this] { return actionContext(); })) {
    const auto frontEditorOfThis = [this] { return frontEditor(); };
    const auto showMainWindowOfThis = [this] { showMainWindow(); };
    // The application's own actions first: two catalogue rows perform one.
    palette_ = std::make_unique<CommandPalette>(*actions_);
    outside_ = std::make_unique<OutsideRequests>(*runner_, *palette_, *actions_, frontEditorOfThis,
                                                 showMainWindowOfThis);
    screenCapture_ =
        std::make_unique<ScreenTextCapture>(*runner_, *actions_, frontEditorOfThis, showMainWindowOfThis);
    previewerStream_ = std::make_unique<PreviewerStream>(*actions_, frontEditorOfThis);
    applicationActions_ = std::make_unique<ApplicationActions>(*actions_, *runner_, *updater_,
                                                               frontEditorOfThis, showMainWindowOfThis);
    scripts_ = std::make_unique<ScriptActions>(*runner_, *actions_, frontEditorOfThis);
    windows_ = std::make_unique<ApplicationWindows>(*actions_, *runner_, *palette_, *scripts_, *outside_,
                                                    frontEditorOfThis);
    actions_->add("showMainWindow:", ActionRules::doing([this] { showMainWindow(); }));
    actions_->add("shortcutsDidChange", ActionRules::doing([this] { bindShortcuts(); }));
    addCommandActions(*actions_, *runner_);
    addWindowActions(*actions_, *runner_);
    addEditorActions(*actions_);
    addEditingActions(*actions_);
    termination_ = std::make_unique<Termination>(
        frontEditorOfThis, [this]() -> DataHelper& { return dataHelper(); }, showMainWindowOfThis, *outside_);
    // The one way out that every other takes too (Termination::terminate).
    // From every window of the application, not only the main one: the
    // history list is a popup that takes the keyboard while it is open.
    actions_
        ->add(selectors::kTerminate, ActionRules::doing(&ScrivloomApplication::requestQuit)
                                         .shownAs(QObject::tr("Quit Scrivloom"), {QKeySequence::Quit})
                                         .keyedEverywhere())
        .setMenuRole(QAction::QuitRole);
    keepActionsCurrent();
    installedDelegate() = this;
    launchSteps_.bindShortcuts = [this] { outside_->setHotKeyBindings(bindGlobalHotKeys(hotKeyActions())); };
    launchSteps_.setIcon = &Docker::setIcon;
}

AppDelegate::~AppDelegate() {
    // The rules read objects that go before the registry: nothing may ask
    // them from here on (the windows close as their owners go).
    disconnect(refusalObservation_);
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(runner_.get(), nullptr, this, nullptr);
    if (installedDelegate() == this) {
        installedDelegate() = nullptr;
    }
}

AppDelegate* AppDelegate::shared() {
    return installedDelegate();
}

NotePane* AppDelegate::frontEditor() const {
    if (frontEditorLookup_) {
        return frontEditorLookup_();
    }
    for (QWidget* window : platform::ApplicationControl::orderedWindows()) {
        if (auto* editorWindow = dynamic_cast<EditorWindow*>(window)) {
            if (NotePane* editor = editorWindow->textEditorViewController()) {
                return editor;
            }
        }
    }
    return nullptr;
}

void AppDelegate::setFrontEditorLookup(std::function<NotePane*()> lookup) {
    frontEditorLookup_ = std::move(lookup);
    frontWindowChanged();
}

ActionContext AppDelegate::actionContext() const {
    ActionContext context;
    for (QWidget* window : platform::ApplicationControl::orderedWindows()) {
        if (auto* front = qobject_cast<WindowController*>(window)) {
            context.window = front;
            break;
        }
    }
    context.editor = frontEditor();
    return context;
}

void AppDelegate::keepActionsCurrent() {
    const auto refresh = [this] { actions_->refresh(); };
    // A run makes every other run, and every change of the note, wait; its
    // end makes Repeat possible.
    connect(runner_.get(), &CommandRunner::runsWaitChanged, this, refresh);
    connect(runner_.get(), &CommandRunner::runEnded, this, refresh);
    connect(runner_.get(), &CommandRunner::outsideRunEnded, this, refresh);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { frontWindowChanged(); });
    // What an item needs of this machine is asked again as the person
    // comes back, perhaps from installing it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { actions_->recheckMachine(); });
    frontWindowChanged();
}

void AppDelegate::frontWindowChanged() {
    disconnect(refusalObservation_);
    if (NotePane* editor = frontEditor()) {
        refusalObservation_ = editor->observeChangeRefusal(*this, [this] { actions_->refresh(); });
    }
    actions_->refresh();
}

bool AppDelegate::beginSheet(const std::shared_ptr<InputWindowController>& sheet) {
    return sheets_.begin(sheet);
}

void AppDelegate::endSheet(const std::shared_ptr<InputWindowController>& sheet) {
    sheets_.end(sheet);
}

void AppDelegate::showMainWindow() {
    if (NotePane* editor = currentTextEditorViewController()) {
        platform::ApplicationControl::activateIgnoringOtherApps(editor->hostWindow());
    }
}

}  // namespace scrivloom
