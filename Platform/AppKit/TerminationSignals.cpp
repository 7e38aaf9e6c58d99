#include "Platform/AppKit/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace platform {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

// Lock-free, so that both the handler and the main thread may touch them.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// The pipe the handler writes the signal's number into; -1 while no watcher
// lives. Only the handler and the main thread touch it.
std::atomic<int> writeEnd{-1};
int readEnd = -1;
// The signal that asked for the quit under way; 0 while none is.
std::atomic<int> quitSignal{0};
// How often that signal came again since.
std::atomic<int> repeats{0};
// The application kept what its quit must keep: the quit's signal again may
// end the process here.
std::atomic<bool> endAtOnce{false};

void tellMainThread(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    if (const int fd = writeEnd.load(); fd >= 0) {
        // One byte never blocks: a full pipe already holds what it says.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// Runs on whichever thread the signal lands on: only async-signal-safe
// calls.
extern "C" void onSignal(int number) {
    int asked = 0;
    if (quitSignal.compare_exchange_strong(asked, number)) {
        tellMainThread(number);
        return;
    }
    if (asked != number) {
        // Another signal with the first (a logout sends SIGHUP right after
        // SIGTERM) asks for the same quit and waits for it.
        return;
    }
    if (endAtOnce.load() || repeats.fetch_add(1) > 0) {
        ::signal(number, SIG_DFL);
        ::raise(number);  // delivered as soon as this handler returns
        return;
    }
    tellMainThread(number);
}

// Empties the pipe; whether anything was in it.
bool drain() {
    unsigned char numbers[16];
    bool arrived = false;
    while (::read(readEnd, numbers, sizeof numbers) > 0) {
        arrived = true;
    }
    return arrived;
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

TerminationSignals::TerminationSignals(std::function<void()> quit, std::function<void()> endAgain,
                                       QObject* parent)
    : QObject(parent), quit_(std::move(quit)), endAgain_(std::move(endAgain)) {
    int ends[2];
    // Close-on-exec: programs the application starts must not inherit it.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    quitSignal = 0;
    repeats = 0;
    endAtOnce = false;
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
    const int write = writeEnd.exchange(-1);
    ::close(write);
    ::close(readEnd);
    readEnd = -1;
}

void TerminationSignals::quitKept() {
    endAtOnce = true;
}

void TerminationSignals::quitCalledOff() {
    if (notifier_ == nullptr) {
        return;
    }
    endAtOnce = false;
    // What the handler wrote for the quit called off asks for nothing any
    // more.
    drain();
    quitAsked_ = false;
    endAgainAsked_ = false;
    quitSignal = 0;
    repeats = 0;
}

void TerminationSignals::received() {
    // The first byte asked for the quit; any after it are its signal again.
    if (!drain()) {
        return;
    }
    if (!quitAsked_) {
        quitAsked_ = true;
        if (quit_) {
            quit_();
        }
        if (repeats.load() == 0) {
            return;
        }
    }
    if (!endAgainAsked_) {
        endAgainAsked_ = true;
        if (endAgain_) {
            endAgain_();
        }
    }
}

}  // namespace platform
