/*
 * Runs the shared signal handler in death-test children that really receive their signals, and
 * checks what each child writes and how it ends. Each child sets a previous sigaction, registers
 * callbacks through registerOrDie, then faults or calls raise(). The parent matches the child's
 * markers with an anchored regex, together with its exit code or killing signal. The tag given at
 * registration comes back as each callback's context pointer, so the order of the markers shows
 * the order in which the chain dispatched. Later cases cover registering twice, resetHandlers,
 * stack overflow on an alternate stack, and the per-thread guarded stacks.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "RUDERizorReporter/AlternateSignalStack.h"
#include "RUDERizorReporter/AsyncTask.h"
#include "RUDERizorReporter/RUDERizorSignalHandler.h"
#include "RUDERizorReporter/SignalNames.h"
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"

namespace {

using namespace ruderizor;

// Every case runs in a child process that really receives its signal. The
// children write what they saw to stderr with write(2), the one output a
// signal handler may use, and the parent matches it.

class SignalHandlerCrash : public testing::Test {
protected:
    // Runs before every case in this fixture, so no child is started when a sanitizer or tracer
    // would see the signal first.
    void SetUp() override {
        if (testing_support::underSanitizer() || testing_support::underTracer()) {
            GTEST_SKIP() << "crash children need the real signals, without a sanitizer or tracer";
        }
        // The threadsafe style re-executes the test binary for each death test instead of forking
        // the current process, so each child starts without handler state left by the parent's
        // run.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// The result of write is dropped: a marker that fails to print simply fails the parent's regex.
void say(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

// A null callback selects registerHandlerWithSignal, which registers a dispatcher entry without a
// callback of its own. Otherwise the tag becomes the callback's context; the const_cast is needed
// only because the API takes char*. On failure the child prints the error and exits with 90, which
// no expectation here accepts.
void registerOrDie(int signal, RUDERizorSignalHandlerCallbackFunc callback, const char* tag) {
    ReporterError error;
    bool registered = callback == nullptr
                          ? RUDERizorSignalHandler::sharedHandler().registerHandlerWithSignal(signal, &error)
                          : RUDERizorSignalHandler::sharedHandler().registerHandlerForSignal(
                                signal, callback, const_cast<char*>(tag), &error);
    if (!registered) {
        say(error.localizedDescription.c_str());
        _exit(90);
    }
}

// Names the signal and its code, then stops the chain without handling it,
// as the crash reporter does: the signal is raised again.
bool namingCallback(int signal, siginfo_t* info, ucontext_t*, void* context,
                    const ruderizor_signal_handler_callback*) {
    say(static_cast<const char*>(context));
    say(" ");
    say(ruderizor_signal_name(signal));
    say(" ");
    // The code name is looked up with the signal because positive codes mean different things per
    // signal, e.g. code 2 is ILL_ILLOPN for SIGILL but BUS_ADRERR for SIGBUS.
    say(ruderizor_signal_code_name(signal, info->si_code));
    say(";");
    return false;
}

bool forwardingCallback(int signal, siginfo_t* info, ucontext_t* uap, void* context,
                        const ruderizor_signal_handler_callback* next) {
    say(static_cast<const char*>(context));
    say(";");
    // Returns whatever the rest of the chain returns, so the action at the end of the chain
    // decides whether the signal counts as handled.
    return ruderizor_signal_handler_callback_next(signal, info, uap, next);
}

void previousPlain(int) {
    say("previous;");
}

// A wrong or missing siginfo prints a different marker, which the anchored regex rejects.
void previousWithInfo(int signal, siginfo_t* info, void*) {
    say(info != nullptr && info->si_signo == signal ? "previous-info;" : "previous-info-wrong;");
}

// Sets the action the handler will find and save as previous when it registers afterwards. SIG_IGN
// and SIG_DFL come in as the plain handler. Only one of sa_handler and sa_sigaction is set, chosen
// by whether SA_SIGINFO is wanted.
void installPrevious(int signal, void (*plain)(int), void (*withInfo)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (withInfo != nullptr) {
        action.sa_sigaction = withInfo;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = plain;
    }
    sigaction(signal, &action, nullptr);
}

void nullWrite() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

void integerDivision() {
    // Both operands volatile: with a constant 1 on top the compiler answers
    // 1 / x by comparisons and never divides.
    volatile int numerator = 7;
    volatile int zero = 0;
    volatile int result = numerator / zero;
    (void)result;
}

void trap() {
    __builtin_trap();
}

// Touches the second page of a mapping whose file holds only one.
void pastFileEnd() {
    // The file is truncated to exactly one page while the mapping spans two, so the byte at offset
    // page lies inside the mapping but past the file's end. Exit codes 91 and 92 mark setup
    // failures, so they never look like the expected signal.
    FILE* file = tmpfile();
    long page = sysconf(_SC_PAGESIZE);
    if (file == nullptr || ftruncate(fileno(file), page) != 0) {
        _exit(91);
    }
    void* mapping =
        mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(file), 0);
    if (mapping == MAP_FAILED) {
        _exit(92);
    }
    static_cast<volatile char*>(mapping)[page] = 1;
}

void abortNow() {
    abort();
}

// Each row pairs a crash with the exact line the naming callback must print. The anchors reject
// any extra "previous;" or "survived;".
TEST_F(SignalHandlerCrash, RealFaultsReachTheCallbackWithTheirCodesAndDieByTheirSignal) {
    struct Row {
        int signal;
        void (*crash)();
        const char* seen;
    };
    const Row rows[] = {
        {SIGSEGV, nullWrite, "reporter SIGSEGV SEGV_MAPERR;"},
        {SIGFPE, integerDivision, "reporter SIGFPE FPE_INTDIV;"},
        {SIGILL, trap, "reporter SIGILL ILL_ILLOPN;"},
        {SIGBUS, pastFileEnd, "reporter SIGBUS BUS_ADRERR;"},
        {SIGABRT, abortNow, "reporter SIGABRT SI_TKILL;"},
    };
    for (const Row& row : rows) {
        // The callback first in the list does not forward, so the saved
        // previous action never runs.
        auto child = [&] {
            // The child is meant to die, so it writes no core file.
            testing_support::disableCoreFiles();
            installPrevious(row.signal, previousPlain, nullptr);
            registerOrDie(row.signal, namingCallback, "reporter");
            row.crash();
            say("survived;");
            _exit(0);
        };
        // Dying by row.signal shows that the signal still ends the process after the callback
        // returns false.
        EXPECT_EXIT(child(), testing::KilledBySignal(row.signal), std::string("^") + row.seen + "$")
            << ruderizor_signal_name(row.signal);
    }
}

// "first" is registered before "second", so the output "second;first;" shows the newest callback
// runs first. Each row then checks how the previous action ends the chain.
TEST_F(SignalHandlerCrash, CallbacksRunNewestFirstAndTheChainEndsInThePreviousAction) {
    enum class Previous { WithInfo, Plain, Ignore, Default };
    struct Row {
        Previous previous;
        bool withCallbacks;
        bool dies;
        const char* seen;
    };
    const Row rows[] = {
        {Previous::WithInfo, true, false, "^second;first;previous-info;survived;$"},
        {Previous::Plain, true, false, "^second;first;previous;survived;$"},
        // An ignored signal counts as handled: nothing raises it again.
        {Previous::Ignore, true, false, "^second;first;survived;$"},
        {Previous::Default, true, true, "^second;first;$"},
        // Dispatcher entries alone still re-raise over a default action.
        {Previous::Default, false, true, "^$"},
        {Previous::Plain, false, false, "^previous;survived;$"},
    };
    for (const Row& row : rows) {
        auto child = [&] {
            testing_support::disableCoreFiles();
            switch (row.previous) {
                case Previous::WithInfo:
                    installPrevious(SIGSEGV, nullptr, previousWithInfo);
                    break;
                case Previous::Plain:
                    installPrevious(SIGSEGV, previousPlain, nullptr);
                    break;
                case Previous::Ignore:
                    installPrevious(SIGSEGV, SIG_IGN, nullptr);
                    break;
                case Previous::Default:
                    installPrevious(SIGSEGV, SIG_DFL, nullptr);
                    break;
            }
            // Registration order is what the rows' marker order depends on.
            if (row.withCallbacks) {
                registerOrDie(SIGSEGV, forwardingCallback, "first");
                registerOrDie(SIGSEGV, forwardingCallback, "second");
            } else {
                registerOrDie(SIGSEGV, nullptr, nullptr);
            }
            // raise() is used rather than a real fault, so when the chain counts the signal as
            // handled, the handler returns to the next line and "survived;" is printed.
            raise(SIGSEGV);
            say("survived;");
            _exit(0);
        };
        if (row.dies) {
            // row.seen serves both as the regex and as the message on failure.
            EXPECT_EXIT(child(), testing::KilledBySignal(SIGSEGV), row.seen) << row.seen;
        } else {
            EXPECT_EXIT(child(), testing::ExitedWithCode(0), row.seen) << row.seen;
        }
    }
}

TEST_F(SignalHandlerCrash, RegisteringTwiceInstallsOnceAndKeepsTheFirstPreviousAction) {
    auto child = [] {
        testing_support::disableCoreFiles();
        installPrevious(SIGABRT, previousPlain, nullptr);
        registerOrDie(SIGABRT, nullptr, nullptr);
        // Snapshot of the action installed by the first registration, compared after the second.
        struct sigaction ours {};
        sigaction(SIGABRT, nullptr, &ours);
        registerOrDie(SIGABRT, forwardingCallback, "callback");
        struct sigaction after {};
        sigaction(SIGABRT, nullptr, &after);
        // A changed handler address, or a lost SA_SIGINFO or SA_ONSTACK flag, prints
        // "reinstalled;", which breaks the anchored match below.
        if (after.sa_sigaction != ours.sa_sigaction ||
            (after.sa_flags & (SA_SIGINFO | SA_ONSTACK)) != (SA_SIGINFO | SA_ONSTACK)) {
            say("reinstalled;");
        }
        // Two dispatcher entries, yet the previous action runs once.
        raise(SIGABRT);
        say("survived;");
        _exit(0);
    };
    // "previous;" appearing once and after "callback;" shows that the second registration kept the
    // plain handler as its previous action.
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "^callback;previous;survived;$");
}

TEST_F(SignalHandlerCrash, ResetDropsCallbacksAndReRegisteringDoesNotLoop) {
    auto child = [] {
        testing_support::disableCoreFiles();
        // "before" is registered and then reset, so only "after" may print. Death by SIGSEGV shows
        // the chain ends in the default action rather than coming back to the handler.
        registerOrDie(SIGSEGV, forwardingCallback, "before");
        RUDERizorSignalHandler::resetHandlers();
        // Our action is still installed; it must not become its own previous one.
        registerOrDie(SIGSEGV, forwardingCallback, "after");
        raise(SIGSEGV);
        say("survived;");
        _exit(0);
    };
    EXPECT_EXIT(child(), testing::KilledBySignal(SIGSEGV), "^after;$");

    // After a reset with nothing registered again, the child prints nothing and still dies, so the
    // installed action does not swallow the signal.
    auto emptied = [] {
        testing_support::disableCoreFiles();
        registerOrDie(SIGSEGV, forwardingCallback, "before");
        RUDERizorSignalHandler::resetHandlers();
        raise(SIGSEGV);
        say("survived;");
        _exit(0);
    };
    EXPECT_EXIT(emptied(), testing::KilledBySignal(SIGSEGV), "^$");
}

// Without end in practice (the limit is never reached); the volatile frame
// keeps the compiler from turning the recursion into a loop.
volatile int recursionLimit = 1 << 30;

// Adding frame[0] after the recursive call keeps the call out of tail position, so every level
// really uses a new stack frame.
int recurse(int depth) {
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (depth == recursionLimit) {
        return 0;
    }
    return recurse(depth + 1) + frame[0];
}

// The callback can only run after the stack is exhausted if the handler runs on an alternate
// stack. The code is matched as any SEGV_ name, so whichever fault code the kernel reports for the
// overflow is accepted.
TEST_F(SignalHandlerCrash, StackOverflowStillRunsTheCallbackOnMainAndOtherThreads) {
    auto onMain = [] {
        testing_support::disableCoreFiles();
        registerOrDie(SIGSEGV, namingCallback, "overflow");
        recurse(0);
        _exit(0);
    };
    EXPECT_EXIT(onMain(), testing::KilledBySignal(SIGSEGV), "^overflow SIGSEGV SEGV_[A-Z]+;$");

    // A thread that did not register gets its stack from the helper.
    auto onThread = [] {
        testing_support::disableCoreFiles();
        registerOrDie(SIGSEGV, namingCallback, "thread overflow");
        // The worker installs its own alternate stack, because the stack set up for the main
        // thread does not cover it. Exit code 93 marks a failed install.
        std::thread worker([] {
            if (!ruderizor_install_thread_signal_stack()) {
                _exit(93);
            }
            recurse(0);
        });
        // join only returns if the overflow did not kill the process, and then _exit(0) fails the
        // expectation.
        worker.join();
        _exit(0);
    };
    EXPECT_EXIT(onThread(), testing::KilledBySignal(SIGSEGV), "^thread overflow SIGSEGV SEGV_[A-Z]+;$");
}

TEST(AlternateSignalStack, EachThreadGetsItsOwnGuardedStackReleasedAtItsEnd) {
    const long page = sysconf(_SC_PAGESIZE);
    stack_t stacks[2]{};
    std::atomic<int> installed{0};
    auto body = [&](int index) {
        // Both threads install, inspect and keep their stacks; the stack_t values are read after
        // the threads have ended.
        ASSERT_TRUE(ruderizor_install_thread_signal_stack());
        ASSERT_TRUE(ruderizor_install_thread_signal_stack());  // a second call keeps the first stack
        ASSERT_EQ(sigaltstack(nullptr, &stacks[index]), 0);
        auto* usable = static_cast<char*>(stacks[index].ss_sp);
        char probe = 0;
        // Reading the first usable byte through ruderizor_async_task_memcpy succeeds, while the
        // byte one page below reports RUDERIZOR_ENOTFOUND. Together these show that the stack is
        // mapped and an unreadable page sits under it.
        EXPECT_EQ(ruderizor_async_task_memcpy(getpid(), reinterpret_cast<uint64_t>(usable), 0, &probe, 1),
                  RUDERIZOR_ESUCCESS);
        EXPECT_EQ(
            ruderizor_async_task_memcpy(getpid(), reinterpret_cast<uint64_t>(usable - page), 0, &probe, 1),
            RUDERIZOR_ENOTFOUND)
            << "the page below the stack must be a guard";
        // Both threads hold their stacks at once, so they cannot share one.
        installed.fetch_add(1);
        // Spins until both threads have installed, so neither thread ends and frees its stack
        // while the other is still installing.
        while (installed.load() < 2) {
            std::this_thread::yield();
        }
    };
    std::thread first(body, 0);
    std::thread second(body, 1);
    first.join();
    second.join();
    for (const stack_t& stack : stacks) {
        // A clear SS_DISABLE shows the stack was active when it was queried.
        EXPECT_FALSE(stack.ss_flags & SS_DISABLE);
        // The required size is 64 KiB on top of the system's minimum signal stack size.
        EXPECT_GE(stack.ss_size, 64u * 1024 + static_cast<size_t>(sysconf(_SC_MINSIGSTKSZ)));
        unsigned char residency = 0;
        // mincore fails on a range that is not mapped, so a non-zero result shows the stack was
        // unmapped after its thread ended.
        EXPECT_NE(mincore(stack.ss_sp, static_cast<size_t>(page), &residency), 0)
            << "the stack is unmapped when its thread ends";
    }
    EXPECT_NE(stacks[0].ss_sp, stacks[1].ss_sp);
}

}  // namespace
