#include "Application/Shell/ScrivloomApplication.h"

#include <QEvent>
#include <exception>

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

ScrivloomApplication::ScrivloomApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ScrivloomApplication::isQuitting() {
    return quitting_;
}

bool ScrivloomApplication::event(QEvent* event) {
    if (event->type() != QEvent::Quit) {
        return QApplication::event(event);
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
