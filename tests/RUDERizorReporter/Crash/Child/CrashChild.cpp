// A program that enables the reporter, starts helper threads that block in
// different ways, and then crashes the way its first argument names. The
// crash tests run it and read the report it leaves.
//
// Usage: ruderizor_crash_child <mode> [plugin path | library path plugin path]
// "uncaptured" writes through null with capture switched off after enabling.
// Any other mode only enables the reporter and exits. The report goes to
// $XDG_CACHE_HOME's reporter folder; the crash callback
// writes "callback" to standard error.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UncaughtException.h"
#include "RUDERizorReporter/RUDERizorReporter.h"

namespace {

std::atomic<int> started{0};
// Never destroyed: threads still wait on them when the process ends.
std::mutex& parked = *new std::mutex;
std::condition_variable& never = *new std::condition_variable;

void say(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

void crashCallback(siginfo_t*, ucontext_t*, void*) {
    say("callback\n");
}

// The helper threads: each blocks in its own way until the process ends.
void waitOnCondition() {
    std::unique_lock lock(parked);
    started.fetch_add(1);
    never.wait(lock, [] { return false; });
}

void waitInPoll() {
    started.fetch_add(1);
    for (;;) {
        poll(nullptr, 0, -1);
    }
}

void waitInSleep() {
    started.fetch_add(1);
    for (;;) {
        timespec hour{3600, 0};
        nanosleep(&hour, nullptr);
    }
}

void waitInRead() {
    int fds[2];
    if (pipe(fds) != 0) {
        abort();
    }
    started.fetch_add(1);
    char byte = 0;
    for (;;) {
        ssize_t ignored = read(fds[0], &byte, 1);
        (void)ignored;
    }
}

void waitInPause() {
    started.fetch_add(1);
    for (;;) {
        pause();
    }
}

// Blocks every signal, the reporter's stop signal included.
void waitWithSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    waitInSleep();
}

void startThreads(int count, void (*body)()) {
    int target = started.load() + count;
    for (int i = 0; i < count; ++i) {
        std::thread(body).detach();
    }
    while (started.load() < target) {
        std::this_thread::yield();
    }
}

}  // namespace

// The crashing functions keep C names, so the tests can look them up in the
// executable's line tables. Some are built without frame pointers, so the
// report must walk them by their call-frame data.
extern "C" {

__attribute__((noinline)) void crash_null_write() {
    // Through a volatile pointer, so the compiler cannot see the null.
    volatile int* volatile target = nullptr;
    *target = 1;
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void crash_abort() {
    abort();
}

__attribute__((noinline)) int crash_divide(int divisor) {
    volatile int dividend = 7;
    volatile int by = divisor;
    return dividend / by;
}

__attribute__((noinline)) void crash_trap() {
    __builtin_trap();
}

__attribute__((noinline)) void crash_bus() {
    char path[] = "/tmp/ruderizor-bus-XXXXXX";
    int fd = mkstemp(path);
    unlink(path);
    void* mapping = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    volatile char byte = *static_cast<volatile char*>(mapping);
    (void)byte;
}

__attribute__((noinline)) void crash_throw() {
    throw std::runtime_error("nobody catches this");
}

__attribute__((noinline)) void crash_slot_exception(const std::string& reason) {
    platform::UncaughtException exception("std::runtime_error", reason,
                                          platform::UncaughtException::currentCallStackReturnAddresses());
    platform::uncaughtExceptionHandler()(exception);
}

// Recursion without end is the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int crash_recurse(int depth) {
    volatile char pad[256];
    pad[0] = static_cast<char>(depth);
    return crash_recurse(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

__attribute__((noinline)) void crash_plugin(const char* path) {
    void* library = dlopen(path, RTLD_NOW);
    if (library == nullptr) {
        say("dlopen failed\n");
        _exit(4);
    }
    auto crash = reinterpret_cast<void (*)(volatile int*)>(dlsym(library, "ruderizor_plugin_crash"));
    crash(nullptr);
}

__attribute__((noinline, optimize("omit-frame-pointer"))) void crash_middle(const std::string& mode,
                                                                            const char* argument) {
    if (mode == "segv" || mode == "pool" || mode == "blocked" || mode == "threads300" ||
        mode == "uncaptured") {
        crash_null_write();
    } else if (mode == "abort") {
        crash_abort();
    } else if (mode == "fpe") {
        crash_divide(0);
    } else if (mode == "ill") {
        crash_trap();
    } else if (mode == "bus") {
        crash_bus();
    } else if (mode == "throw") {
        crash_throw();
    } else if (mode == "slot") {
        crash_slot_exception("handed to the slot");
    } else if (mode == "slot-long") {
        // 300,000 bytes of three-byte characters, more than a report holds.
        std::string reason;
        for (int i = 0; i < 100000; ++i) {
            reason += "\u20ac";
        }
        crash_slot_exception(reason);
    } else if (mode == "recurse" || mode == "pool-recurse") {
        crash_recurse(0);
    } else if (mode == "plugin" || mode == "swap") {
        crash_plugin(argument);
    }
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void crash_outer(const std::string& mode, const char* argument) {
    crash_middle(mode, argument);
    asm volatile("" ::: "memory");
}

}  // extern "C"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    std::string mode = argv[1];
    const char* argument = argc > 2 ? argv[2] : "";
    void* unloaded = nullptr;
    if (mode == "swap") {
        unloaded = argc > 3 ? dlopen(argument, RTLD_NOW) : nullptr;
        if (unloaded == nullptr) {
            say("dlopen failed\n");
            return 4;
        }
    }

    ruderizor::RUDERizorReporter reporter(ruderizor::RUDERizorReporterConfig(0, 1));
    ruderizor::ruderizor_crash_callbacks callbacks{0, nullptr, &crashCallback};
    reporter.setCrashCallbacks(&callbacks);
    ruderizor::ReporterError error;
    if (!reporter.enableCrashReporter(&error)) {
        fprintf(stderr, "enable failed: %s\n", error.localizedDescription.c_str());
        return 3;
    }
    if (mode == "uncaptured") {
        reporter.setCaptureEnabled(false);
    }

    startThreads(1, &waitOnCondition);
    startThreads(1, &waitInPoll);
    startThreads(1, &waitInSleep);
    startThreads(1, &waitInRead);
    startThreads(1, &waitInPause);
    if (mode == "blocked") {
        startThreads(1, &waitWithSignalsBlocked);
    }
    if (mode == "threads300") {
        startThreads(300, &waitInPause);
    }

    if (mode == "pool" || mode == "pool-recurse") {
        platform::Dispatch::global().async([mode] { crash_outer(mode == "pool" ? "segv" : "recurse", ""); });
        for (;;) {
            pause();
        }
    }
    if (mode == "swap") {
        // Unloaded for good, so that its address is free for the plugin.
        dlclose(unloaded);
        if (dlopen(argument, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
            say("still loaded\n");
            return 5;
        }
        argument = argv[3];
    }
    crash_outer(mode, argument);
    return 0;
}
