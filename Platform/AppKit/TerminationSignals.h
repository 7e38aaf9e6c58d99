#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

// Turns the signals that end a desktop session's programs (SIGTERM at logout
// or shutdown, SIGHUP when a terminal closes, SIGINT from Ctrl+C) into an
// ordinary quit on the main thread, so that what a quit does (save the note,
// hand back edited text) is not skipped. The same signal sent again ends the
// process at once, as it would have without this watcher; a signal the
// process was started ignoring stays ignored. Lives on the main thread, one
// at a time; the previous actions come back when it is destroyed.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void received();

    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
    bool quitAsked_ = false;
};

}  // namespace platform
