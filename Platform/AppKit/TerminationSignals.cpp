#include "Platform/AppKit/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

namespace platform {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

// The pipe the handler writes the signal's number into; -1 while no watcher
// lives. Only the handler and the main thread touch it.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

// Runs on whichever thread the signal lands on: only an async-signal-safe
// write, of one byte, which never blocks (a full pipe already holds a quit).
extern "C" void onSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    if (writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = saved;
}

void setAction(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    int ends[2];
    // Close-on-exec: programs the application starts must not inherit it.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { received(); });
    // Caught signals go back to their default actions in programs started
    // from here, so their children stay as killable as before.
    for (const int number : kSignals) {
        setAction(number, onSignal);
    }
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    for (const int number : kSignals) {
        setAction(number, SIG_DFL);
    }
    const int write = writeEnd;
    writeEnd = -1;
    ::close(write);
    ::close(readEnd);
    readEnd = -1;
}

void TerminationSignals::received() {
    unsigned char numbers[16];
    ssize_t count = 0;
    int last = 0;
    while ((count = ::read(readEnd, numbers, sizeof numbers)) > 0) {
        for (ssize_t index = 0; index < count; ++index) {
            last = numbers[index];
            if (quitting_) {
                // Asked again while the quit is under way: end now, as the
                // signal would have.
                setAction(last, SIG_DFL);
                ::raise(last);
            }
            quitting_ = true;
        }
    }
    if (last != 0 && quit_) {
        quit_();
    }
}

}  // namespace platform
