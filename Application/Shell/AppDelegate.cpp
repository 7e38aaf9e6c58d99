#include "Application/Shell/AppDelegate.h"

#include <QCoreApplication>
#include <QWidget>

#include "Application/Pipelines/VisualEditorWindowController.h"
#include "Application/Shell/AboutWindowController.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/Docker.h"
#include "Application/Shell/PrefsWindowController.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/SoftwareUpdater.h"

namespace scrivloom {

namespace {

AppDelegate*& installedDelegate() {
    static AppDelegate* delegate = nullptr;
    return delegate;
}

std::string updateFeedAddress() {
    return platform::UserDefaults::standard().stringForKey("updateFeedURL").value_or(std::string());
}

}  // namespace

AppDelegate::AppDelegate()
    : updater_(std::make_unique<platform::SoftwareUpdater>(QCoreApplication::applicationVersion(),
                                                           updateFeedAddress)),
      aboutWindowController_(std::make_unique<AboutWindowController>()),
      actions_(std::make_unique<ActionRegistry>([this] { return runWaits(); })) {
    // The application's own actions first: two catalogue rows perform one.
    addApplicationActions();
    addCommandActions();
    installedDelegate() = this;
    ShellServices::setCurrent(this);
    launchSteps_.bindShortcuts = [this] { hotKeyBindings = bindGlobalHotKeys(*this); };
    launchSteps_.setIcon = &Docker::setIcon;
}

AppDelegate::~AppDelegate() {
    if (ShellServices::current() == this) {
        ShellServices::setCurrent(nullptr);
    }
    if (installedDelegate() == this) {
        installedDelegate() = nullptr;
    }
}

AppDelegate* AppDelegate::shared() {
    return installedDelegate();
}

NoteEditing* AppDelegate::currentTextEditorViewController() {
    return frontEditor();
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

void AppDelegate::showMainWindow() {
    if (NoteEditing* editor = currentTextEditorViewController()) {
        platform::ApplicationControl::activateIgnoringOtherApps(editor->window());
    }
}

void AppDelegate::checkForUpdates() {
    NoteEditing* editor = currentTextEditorViewController();
    updater_->checkForUpdates(editor != nullptr ? editor->window() : nullptr);
}

PrefsWindowController& AppDelegate::prefsWindowController() {
    if (!prefsWindowController_) {
        prefsWindowController_ = std::make_unique<PrefsWindowController>();
    }
    return *prefsWindowController_;
}

void AppDelegate::showPreferencesWindow() {
    NoteEditing* editor = currentTextEditorViewController();
    prefsWindowController().showWindow(editor != nullptr ? editor->window() : nullptr);
}

void AppDelegate::about() {
    aboutWindowController_->showWindow();
}

}  // namespace scrivloom
