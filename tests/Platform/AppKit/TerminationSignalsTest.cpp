#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AppKit/TerminationSignals.h"

namespace {

// Lets the main loop read what the signals wrote.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(TerminationSignals, EachSignalOnceAsksForOneQuitEvenWhenSeveralArriveTogether) {
    // A logout sends SIGHUP right after SIGTERM; the quit they ask for must
    // get its time to save.
    const std::vector<std::vector<int>> arrivals = {{SIGTERM}, {SIGHUP}, {SIGINT}, {SIGTERM, SIGHUP, SIGINT}};
    for (const auto& sent : arrivals) {
        int quits = 0;
        int endsAgain = 0;
        platform::TerminationSignals watcher([&quits] { ++quits; }, [&endsAgain] { ++endsAgain; });
        for (const int number : sent) {
            ::raise(number);
        }
        settle();
        EXPECT_EQ(quits, 1) << sent.size();
        EXPECT_EQ(endsAgain, 0) << sent.size();
    }
}

// The person cancelled the quit's question: the program goes on as before
// the first signal, and a later one of any kind asks for a quit again,
// rather than end the program unasked (the same signal) or go unheard (any
// other).
TEST(TerminationSignals, AfterTheQuitIsCalledOffTheNextSignalOfAnyKindAsksForAQuitAgain) {
    const std::vector<std::pair<int, int>> pairs = {{SIGTERM, SIGTERM}, {SIGTERM, SIGHUP}, {SIGINT, SIGTERM}};
    for (const auto& [first, then] : pairs) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(then));
        int quits = 0;
        int endsAgain = 0;
        platform::TerminationSignals watcher([&quits] { ++quits; }, [&endsAgain] { ++endsAgain; });
        ::raise(first);
        settle();
        ASSERT_EQ(quits, 1);
        watcher.quitKept();
        watcher.quitCalledOff();

        ::raise(then);
        settle();
        EXPECT_EQ(quits, 2);
        EXPECT_EQ(endsAgain, 0);
    }
}

// The same signal again, before the application kept what its quit must:
// the main thread keeps it, and ends the program.
TEST(TerminationSignals, TheSameSignalAgainBeforeTheQuitKeptWhatItMustIsTheMainThreadsToEnd) {
    for (const bool readBetween : {true, false}) {
        SCOPED_TRACE(readBetween ? "read between the two" : "both read together");
        int quits = 0;
        int endsAgain = 0;
        platform::TerminationSignals watcher([&quits] { ++quits; },
                                             [&] {
                                                 EXPECT_EQ(quits, 1) << "the end came before the quit";
                                                 ++endsAgain;
                                             });
        ::raise(SIGTERM);
        if (readBetween) {
            settle();
        }
        ::raise(SIGTERM);
        settle();
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(endsAgain, 1);
    }
}

TEST(TerminationSignals, TheSameSignalAgainOnceTheQuitKeptWhatItMustEndsTheProcessAsItWould) {
    EXPECT_EXIT(
        {
            platform::TerminationSignals watcher([] {}, [] { std::exit(3); });
            ::raise(SIGTERM);
            settle();
            watcher.quitKept();
            ::raise(SIGTERM);
            settle();
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST(TerminationSignals, TheSameSignalAThirdTimeEndsTheProcessWhileTheMainThreadIsTooBusyToRead) {
    // The main loop never runs here, as in a window stuck in long work.
    EXPECT_EXIT(
        {
            platform::TerminationSignals watcher([] {}, [] {});
            ::raise(SIGTERM);
            ::raise(SIGTERM);
            ::raise(SIGTERM);
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST(TerminationSignals, ASignalTheProcessWasStartedIgnoringStaysIgnored) {
    // As under nohup: closing the terminal must not end the program.
    ::signal(SIGHUP, SIG_IGN);
    {
        int quits = 0;
        platform::TerminationSignals watcher([&quits] { ++quits; }, {});
        ::raise(SIGHUP);
        settle();
        EXPECT_EQ(quits, 0);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the earlier action comes back";
    ::signal(SIGHUP, SIG_DFL);
}

}  // namespace
