#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <iostream>

#include "Application/Editor/DataHelper.h"
#include "Application/Shell/AppDelegate.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

namespace {

bool boolDefault(const char* key) {
    return platform::UserDefaults::standard().boolForKey(key);
}

}  // namespace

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
    if (isLaunching) {
        isLaunching = false;
        return;
    }
    if (isProcessingService) {
        isProcessingService = false;
        return;
    }
    if (boolDefault("showOnActivate")) {
        showMainWindow();
    }
    if (NoteEditing* editor = currentTextEditorViewController(); editor && editor->temporaryText()) {
        return;
    }
    if (isCapturingScreen) {
        return;
    }
    if (dataHelper().readyToSync) {
        dataHelper().pullIfEnabled();
    }
}

void AppDelegate::applicationDidResignActive() {
    if (isCapturingScreen) {
        return;
    }
    NoteEditing* editor = currentTextEditorViewController();
    if (boolDefault("hideOnDeactivate") && editor != nullptr && editor->window() != nullptr) {
        editor->window()->hide();
    }
    if (dataHelper().readyToSync && editor != nullptr && editor->isDirty() && !editor->temporaryText()) {
        editor->saveNote({});
    }
}

AppDelegate::TerminateReply AppDelegate::shouldTerminate() {
    NoteEditing* editor = currentTextEditorViewController();
    if (stdinText && editor != nullptr) {
        printStandardInputText();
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
    const auto reply = [weakSelf] {
        if (weakSelf) {
            weakSelf->replyToApplicationShouldTerminate(true);
        }
    };
    editor->saveNote([reply] { platform::Dispatch::main().async(reply); });
    // Closing the last window must not end the application before the save.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    for (QWidget* window : platform::ApplicationControl::orderedWindows()) {
        window->close();
    }
    platform::Dispatch::main().asyncAfter(kQuitTimeout, reply);
    return TerminateReply::Later;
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
    if (terminationPending_) {
        return;
    }
    if (shouldTerminate() == TerminateReply::Now) {
        exitApplication();
    }
}

void AppDelegate::printStandardInputText() {
    NoteEditing* editor = currentTextEditorViewController();
    if (!stdinText || editor == nullptr || standardInputTextPrinted_) {
        return;
    }
    standardInputTextPrinted_ = true;
    const QByteArray text = editor->string().toUtf8() + '\n';
    std::cout.flush();
    platform::writeAll(standardInputTextOutput, std::string_view(text.constData(), std::size_t(text.size())));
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
