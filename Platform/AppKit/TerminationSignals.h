#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

// Turns the signals that end a desktop session's programs (SIGTERM at logout
// or shutdown, SIGHUP when a terminal closes, SIGINT from Ctrl+C) into an
// ordinary quit on the main thread, so that what a quit does (save the note,
// hand back edited text) is not skipped. A signal the process was started
// ignoring stays ignored. Lives on the main thread, one at a time; the
// previous actions come back when it is destroyed.
//
// The first signal calls `quit`; others that come while that quit is under
// way ask for nothing more, except the first one's own signal sent again,
// which a sender sends when it will not wait: it ends the process at once
// once the application said that what its quit must keep is kept
// (quitKept), and otherwise calls `endAgain` on the main thread, which is to
// keep what it must and end. Sent a third time it ends the process at once
// all the same, as the main thread may be too busy to read it. A quit the
// person calls off (quitCalledOff) puts the watcher back as it was before
// the first signal: the next signal of any kind asks for a quit again.
class TerminationSignals : public QObject {
public:
    TerminationSignals(std::function<void()> quit, std::function<void()> endAgain, QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The application kept what its quit must keep: the quit's signal sent
    // again may end the process at once.
    void quitKept();
    // The quit a signal asked for was called off; the application goes on.
    void quitCalledOff();

private:
    void received();

    std::function<void()> quit_;
    std::function<void()> endAgain_;
    QSocketNotifier* notifier_ = nullptr;
    bool quitAsked_ = false;
    bool endAgainAsked_ = false;
};

}  // namespace platform
