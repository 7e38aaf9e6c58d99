#pragma once

#include <QApplication>
#include <functional>

namespace scrivloom {

// The application object. Qt cannot carry an exception through its event
// loop, so every event is dispatched under a guard: a standard exception
// that escapes an event handler goes to the process's dispatch-exception
// slot (logged by default, or reported as a crash when crash reporting asks
// for that) and the loop goes on with the next event; an exception of any
// other kind ends the process through std::terminate, where the C++
// uncaught-exception handlers see it with the stack it was thrown from.
class ScrivloomApplication : public QApplication {
public:
    ScrivloomApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // True while the application closes its windows to quit (the quit item,
    // a termination signal, the session ending): Qt's quit gives up at the
    // first window that refuses, so a window that hides, or ends the
    // application, instead of closing must close during this. Main thread
    // only.
    static bool isQuitting();
    // Closes every window for a quit under way but `stays` (null: every
    // one), isQuitting() true meanwhile.
    static void closeWindowsToQuit(const QWidget* stays = nullptr);

    // The one way the application ends. Every request to quit that reaches
    // the application object — the last window closed, the session ending,
    // QCoreApplication::quit() from anywhere — is handed to `route` instead
    // of ending the event loop; the route saves what must be saved, asks
    // when that fails, and ends the application with quitAsDecided(). With
    // no route (the default), Qt's own handling applies. Main thread only.
    static void setQuitRoute(std::function<void()> route);
    // Asks the application to end, as the quit action does: through the
    // quit route, after the event being handled, when one is set; as Qt's
    // quit otherwise.
    static void requestQuit();
    // Ends the application as Qt's quit does, without asking the quit route
    // again: the windows close, the keys the window system sent them before
    // they closed are handled (the note takes them, and the end's save
    // writes them), then the event loop ends.
    static void quitAsDecided();

protected:
    bool event(QEvent* event) override;

private:
    static bool quitting_;
    // Set by quitAsDecided until its quit reaches event().
    static bool quitDecided_;
    static std::function<void()>& quitRoute();
    // Runs the quit route after the event being handled: it may close
    // windows and start the event loop of a question.
    static void takeQuitRouteSoon();
};

// Gives the calling thread and every thread the platform layers start from
// now on an alternate signal stack, so that a thread that overflows its
// stack can still be reported. Called first thing at start, before any
// thread exists, whether or not crash reporting is on later.
void giveThreadsSignalStacks();

}  // namespace scrivloom
