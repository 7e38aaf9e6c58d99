#include "Application/Shell/AppDelegate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "Application/Commands/Settings.h"
#include "Application/Pipelines/VisualEditorWindowController.h"
#include "Application/Shell/AboutWindowController.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Docker.h"
#include "Application/Shell/PrefsWindowController.h"
#include "Application/Shell/ScriptActions.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/SoftwareUpdater.h"
#include "Platform/AppKit/Workspace.h"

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
      aboutWindowController_(std::make_unique<AboutWindowController>()),
      runner_(std::make_unique<CommandRunner>([this] { return frontEditor(); })),
      actions_(std::make_unique<ActionRegistry>([this] { return runner_->runWaits(); })),
      palette_(std::make_unique<CommandPalette>(*actions_)) {
    const auto frontEditorOfThis = [this] { return frontEditor(); };
    const auto showMainWindowOfThis = [this] { showMainWindow(); };
    outside_ = std::make_unique<OutsideRequests>(*runner_, *palette_, *actions_, frontEditorOfThis,
                                                 showMainWindowOfThis);
    // The application's own actions first: two catalogue rows perform one.
    screenCapture_ =
        std::make_unique<ScreenTextCapture>(*runner_, *actions_, frontEditorOfThis, showMainWindowOfThis);
    previewerStream_ = std::make_unique<PreviewerStream>(*actions_, frontEditorOfThis);
    addApplicationActions();
    addCommandActions();
    scripts_ = std::make_unique<ScriptActions>(*runner_, *actions_, *palette_, frontEditorOfThis);
    installedDelegate() = this;
    ShellServices::setCurrent(this);
    launchSteps_.bindShortcuts = [this] { outside_->setHotKeyBindings(bindGlobalHotKeys(*this)); };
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

void AppDelegate::revealInFileManager(const std::string& path) {
    // Desktops have no common way to select one file, so the folder that
    // holds it is opened; a folder is opened itself.
    const QFileInfo item(QString::fromStdString(path));
    const QString folder = item.isDir() ? item.absoluteFilePath() : item.absolutePath();
    if (platform::Workspace::shared().openURL(QUrl::fromLocalFile(folder))) {
        return;
    }
    // Without a file manager the folder is still of use to a terminal or a
    // file dialog, so its path is given to be copied.
    const platform::Alert alert{QStringLiteral("No file manager could open the folder."),
                                QStringLiteral("Open it in another program:\n\n%1").arg(folder),
                                {QStringLiteral("OK"), QStringLiteral("Copy Path")},
                                0};
    NoteEditing* editor = currentTextEditorViewController();
    platform::AlertPresenter::current().beginSheet(
        alert, editor != nullptr ? editor->window() : nullptr, [folder](int button) {
            if (button == 1) {
                platform::Pasteboard& pasteboard = platform::Pasteboard::general();
                pasteboard.clearContents();
                pasteboard.setString(folder);
            }
        });
}

}  // namespace scrivloom
