#include "Platform/AppKit/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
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
    unsigned char numbers[16];
    ssize_t count = 0;
    bool quitNow = false;
    while ((count = ::read(readEnd, numbers, sizeof numbers)) > 0) {
        for (ssize_t index = 0; index < count; ++index) {
            const int number = numbers[index];
            if (firstSignal_ == 0) {
                firstSignal_ = number;
                quitNow = true;
            } else if (number == firstSignal_ && !quitNow) {
                // The same request again while the quit is under way: end
                // now, as the signal would have. Another signal arriving
                // with it (a logout sends SIGHUP right after SIGTERM) asks
                // for the same quit and waits for it.
                const auto found = std::find(kSignals.begin(), kSignals.end(), number);
                releaseSignal(std::size_t(found - kSignals.begin()));
                ::signal(number, SIG_DFL);
                ::raise(number);
            }
        }
    }
    if (quitNow && quit_) {
        quit_();
    }
}

}  // namespace platform
