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
// The signal that asked for the quit; 0 before any.
volatile sig_atomic_t firstSignal = 0;

// Runs on whichever thread the signal lands on: only async-signal-safe
// calls. The first signal is a write of one byte, which never blocks (a full
// pipe already holds a quit). The same signal again ends the process here,
// not on the main thread, which may be too busy to read the pipe.
extern "C" void onSignal(int number) {
    if (firstSignal == number) {
        ::signal(number, SIG_DFL);
        ::raise(number);  // delivered as soon as this handler returns
        return;
    }
    if (firstSignal == 0) {
        firstSignal = number;
    }
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    if (writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = saved;
}

// What each signal did before the watcher; signals the application was
// started ignoring (under nohup, or in the background of a script) stay
// ignored.
std::array<struct sigaction, kSignals.size()> previous{};
std::array<bool, kSignals.size()> caught{};

void catchSignal(std::size_t index) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(kSignals[index], nullptr, &previous[index]);
    caught[index] = previous[index].sa_handler != SIG_IGN;
    if (caught[index]) {
        ::sigaction(kSignals[index], &action, nullptr);
    }
}

void releaseSignal(std::size_t index) {
    if (caught[index]) {
        ::sigaction(kSignals[index], &previous[index], nullptr);
        caught[index] = false;
    }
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
    firstSignal = 0;
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { received(); });
    // Caught signals go back to their default actions in programs started
    // from here, so their children stay as killable as before.
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        catchSignal(index);
    }
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        releaseSignal(index);
    }
    delete notifier_;
    notifier_ = nullptr;
    const int write = writeEnd;
    writeEnd = -1;
    ::close(write);
    ::close(readEnd);
    readEnd = -1;
}

void TerminationSignals::received() {
    // Another signal arriving with the first (a logout sends SIGHUP right
    // after SIGTERM) asks for the same quit and waits for it.
    unsigned char numbers[16];
    bool arrived = false;
    while (::read(readEnd, numbers, sizeof numbers) > 0) {
        arrived = true;
    }
    if (arrived && !quitAsked_) {
        quitAsked_ = true;
        if (quit_) {
            quit_();
        }
    }
}

}  // namespace platform
