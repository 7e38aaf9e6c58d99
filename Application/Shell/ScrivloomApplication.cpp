#include "Application/Shell/ScrivloomApplication.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <exception>
#include <utility>

#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/Foundation/EventDispatchException.h"
#include "Platform/Foundation/ThreadStartHook.h"
#include "RUDERizorReporter/AlternateSignalStack.h"

namespace scrivloom {
namespace {

void installSignalStack() {
    ruderizor::ruderizor_install_thread_signal_stack();
}

}  // namespace

bool ScrivloomApplication::quitting_ = false;
bool ScrivloomApplication::quitDecided_ = false;

ScrivloomApplication::ScrivloomApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ScrivloomApplication::isQuitting() {
    return quitting_;
}

void ScrivloomApplication::closeWindowsToQuit(const QWidget* stays) {
    const bool wasQuitting = std::exchange(quitting_, true);
    for (QWidget* window : platform::ApplicationControl::orderedWindows()) {
        if (window != stays) {
            window->close();
        }
    }
    quitting_ = wasQuitting;
}

std::function<void()>& ScrivloomApplication::quitRoute() {
    static std::function<void()> route;
    return route;
}

void ScrivloomApplication::setQuitRoute(std::function<void()> route) {
    quitRoute() = std::move(route);
}

void ScrivloomApplication::takeQuitRouteSoon() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [route = quitRoute()] { route(); }, Qt::QueuedConnection);
}

void ScrivloomApplication::requestQuit() {
    if (quitRoute()) {
        takeQuitRouteSoon();
        return;
    }
    QCoreApplication::quit();
}

void ScrivloomApplication::quitAsDecided() {
    // A window that was on show until now may have keys on their way to
    // it, typed before it closed: closed first, it is sent no more, and a
    // round trip to the window system brings in those sent before, to be
    // handled before the event loop ends. Left in the queue, they would be
    // in no file although they reached the application.
    closeWindowsToQuit();
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    quitDecided_ = true;
    QCoreApplication::quit();
}

bool ScrivloomApplication::event(QEvent* event) {
    if (event->type() != QEvent::Quit) {
        return QApplication::event(event);
    }
    // Qt quits by itself when the last window closes, and the session
    // manager quits the application when the session ends: left to Qt, both
    // would end the process with a note that could not be saved, without a
    // word. They take the route the quit item takes instead.
    if (!std::exchange(quitDecided_, false) && quitRoute()) {
        event->ignore();
        takeQuitRouteSoon();
        return true;
    }
    // Closing the windows happens inside this call; a quit that another
    // window refused leaves the application running as before.
    quitting_ = true;
    const bool handled = QApplication::event(event);
    quitting_ = false;
    return handled;
}

bool ScrivloomApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& exception) {
        platform::reportEventDispatchException(exception);
        return false;
    } catch (...) {
        // Called inside the handler, terminate still sees this exception as
        // the current one.
        std::terminate();
    }
}

void giveThreadsSignalStacks() {
    platform::setThreadStartHook(&installSignalStack);
    installSignalStack();
}

}  // namespace scrivloom
