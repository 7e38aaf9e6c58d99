#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <iostream>

#include "Application/Commands/Settings.h"
#include "Application/Editor/DataHelper.h"
#include "Application/Shell/AppDelegate.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

namespace {}  // namespace

DataHelper& AppDelegate::dataHelper() {
    return dataHelper_ != nullptr ? *dataHelper_ : DataHelper::shared();
}

void AppDelegate::setDataHelper(DataHelper* helper) {
    dataHelper_ = helper;
}

void AppDelegate::observeApplicationState() {
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                     [this, active = false](Qt::ApplicationState state) mutable {
                         const bool nowActive = state == Qt::ApplicationActive;
                         if (nowActive == active) {
                             return;
                         }
                         active = nowActive;
                         if (active) {
                             applicationDidBecomeActive();
                         } else {
                             applicationDidResignActive();
                         }
                     });
}

void AppDelegate::applicationDidBecomeActive() {
    if (isLaunching_) {
        isLaunching_ = false;
        return;
    }
    if (outside_->isProcessingService()) {
        outside_->setProcessingService(false);
        return;
    }
    if (settings::showOnActivate().get()) {
        showMainWindow();
    }
    if (NoteEditing* editor = currentTextEditorViewController(); editor && editor->temporaryText()) {
        return;
    }
    if (screenCapture_->isCapturingScreen()) {
        return;
    }
    if (dataHelper().readyToSync) {
        dataHelper().pullIfEnabled();
    }
}

void AppDelegate::applicationDidResignActive() {
    if (screenCapture_->isCapturingScreen()) {
        return;
    }
    NoteEditing* editor = currentTextEditorViewController();
    if (settings::hideOnDeactivate().get() && editor != nullptr && editor->window() != nullptr) {
        editor->window()->hide();
    }
    if (dataHelper().readyToSync && editor != nullptr && editor->isDirty() && !editor->temporaryText()) {
        editor->saveNote({});
    }
}

AppDelegate::TerminateReply AppDelegate::shouldTerminate() {
    NoteEditing* editor = currentTextEditorViewController();
    if (outside_->stdinText() && editor != nullptr) {
        outside_->printStandardInputText();
        return TerminateReply::Now;
    }
    if (editor == nullptr) {
        return TerminateReply::Now;
    }
    // Unsaved changes are written whether sync is on or not: typing and
    // quitting at once must lose nothing.
    if (!editor->isDirty() && !dataHelper().readyToSync) {
        return TerminateReply::Now;
    }
    terminationPending_ = true;
    QPointer<AppDelegate> weakSelf(this);
    editor->saveNote([weakSelf](const SaveResult& result) {
        platform::Dispatch::main().async([weakSelf, result] {
            if (weakSelf) {
                weakSelf->quitSaveEnded(result.failure);
            }
        });
    });
    // Closing the last window must not end the application before the save.
    quitOnLastWindowClosed_ = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    for (QWidget* window : platform::ApplicationControl::orderedWindows()) {
        window->close();
    }
    // The upload is what may take long; a note file that could not take the
    // text is never let go without asking, however long the upload takes.
    platform::Dispatch::main().asyncAfter(kQuitTimeout, [weakSelf] {
        if (weakSelf) {
            weakSelf->quitSaveEnded(weakSelf->dataHelper().writeFailure());
        }
    });
    return TerminateReply::Later;
}

void AppDelegate::quitSaveEnded(const std::optional<std::string>& failure) {
    if (!terminationPending_) {
        return;
    }
    if (!failure) {
        replyToApplicationShouldTerminate(true);
        return;
    }
    // The quit waits for the person's answer, not for the timeout.
    terminationPending_ = false;
    askBeforeLosingNote(*failure);
}

void AppDelegate::replyToApplicationShouldTerminate(bool terminate) {
    if (!terminationPending_) {
        return;
    }
    terminationPending_ = false;
    if (terminate) {
        exitApplication();
    }
}

void AppDelegate::terminate() {
    if (terminationPending_ || askingBeforeQuit_) {
        return;
    }
    if (shouldTerminate() == TerminateReply::Now) {
        exitApplication();
    }
}

void AppDelegate::setExitApplication(std::function<void()> exitApplication) {
    exitApplication_ = std::move(exitApplication);
}

void AppDelegate::exitApplication() {
    if (exitApplication_) {
        exitApplication_();
    } else {
        QCoreApplication::quit();
    }
}

}  // namespace scrivloom
