/*
 * Turns the platform's application-state reports into activation and deactivation handling. The
 * connected lambda remembers the last state it saw and calls a handler only on a real change
 * between active and not active. On activation, the first report after launch and a report caused
 * by a Service are consumed. Otherwise the main window may be shown and a sync pull started. On
 * deactivation, the window may be hidden and a dirty note saved.
 */
#include <QGuiApplication>
#include <QWidget>

#include "Application/Commands/Settings.h"
#include "Application/Editor/DataHelper.h"
#include "Application/Shell/AppDelegate.h"

namespace scrivloom {

DataHelper& AppDelegate::dataHelper() {
    // Without a helper of its own, the delegate uses the shared one.
    return dataHelper_ != nullptr ? *dataHelper_ : DataHelper::shared();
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
    // The first activation after launch only clears the flag.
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
    // The main window may already have been shown above; temporary text or a screen capture stops
    // only the sync pull.
    if (NotePane* editor = currentTextEditorViewController(); editor && editor->temporaryText()) {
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
    NotePane* editor = currentTextEditorViewController();
    if (settings::hideOnDeactivate().get() && editor != nullptr && editor->hostWindow() != nullptr) {
        editor->hostWindow()->hide();
    }
    // Temporary text is never saved, and nothing is saved until syncing is ready.
    if (dataHelper().readyToSync && editor != nullptr && editor->isDirty() && !editor->temporaryText()) {
        editor->saveNote({});
    }
}

}  // namespace scrivloom
