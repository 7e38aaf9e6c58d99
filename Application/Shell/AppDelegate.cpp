#include "Application/Shell/AppDelegate.h"

#include <QCoreApplication>
#include <QWidget>

#include "Application/Commands/Settings.h"
#include "Application/Shell/ApplicationActions.h"
#include "Application/Shell/CommandActions.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Docker.h"
#include "Application/Shell/GlobalHotKeys.h"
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
          NoteEditing* editor = frontEditor();
          return editor != nullptr ? editor->window() : nullptr;
      }),
      runner_(std::make_unique<CommandRunner>([this] { return frontEditor(); }, *this)),
      actions_(std::make_unique<ActionRegistry>(
          ActionRefusals{[this](const RunRequest& request) { return runner_->runRefusal(request); },
                         [this] { return runner_->changeRefusal(); }})) {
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
    termination_ = std::make_unique<Termination>(
        frontEditorOfThis, [this]() -> DataHelper& { return dataHelper(); }, showMainWindowOfThis, *outside_);
    installedDelegate() = this;
    launchSteps_.bindShortcuts = [this] { outside_->setHotKeyBindings(bindGlobalHotKeys(hotKeyActions())); };
    launchSteps_.setIcon = &Docker::setIcon;
}

AppDelegate::~AppDelegate() {
    if (installedDelegate() == this) {
        installedDelegate() = nullptr;
    }
}

AppDelegate* AppDelegate::shared() {
    return installedDelegate();
}

NoteEditing* AppDelegate::frontEditor() const {
    if (frontEditorLookup_) {
        return frontEditorLookup_();
    }
    for (QWidget* window : platform::ApplicationControl::orderedWindows()) {
        if (auto* editorWindow = dynamic_cast<EditorWindow*>(window)) {
            if (NoteEditing* editor = editorWindow->textEditorViewController()) {
                return editor;
            }
        }
    }
    return nullptr;
}

void AppDelegate::setFrontEditorLookup(std::function<NoteEditing*()> lookup) {
    frontEditorLookup_ = std::move(lookup);
}

bool AppDelegate::beginSheet(const std::shared_ptr<InputWindowController>& sheet) {
    return sheets_.begin(sheet);
}

void AppDelegate::endSheet(const std::shared_ptr<InputWindowController>& sheet) {
    sheets_.end(sheet);
}

void AppDelegate::quit() {
    termination_->terminate();
}

void AppDelegate::showMainWindow() {
    if (NoteEditing* editor = currentTextEditorViewController()) {
        platform::ApplicationControl::activateIgnoringOtherApps(editor->window());
    }
}

}  // namespace scrivloom
