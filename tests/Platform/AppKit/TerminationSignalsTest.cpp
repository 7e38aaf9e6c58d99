#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>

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
        platform::TerminationSignals watcher([&quits] { ++quits; });
        for (const int number : sent) {
            ::raise(number);
        }
        settle();
        EXPECT_EQ(quits, 1) << sent.size();
    }
}

TEST(TerminationSignals, TheSameSignalAgainWhileQuittingEndsTheProcessAsItWould) {
    EXPECT_EXIT(
        {
            platform::TerminationSignals watcher([] {});
            ::raise(SIGTERM);
            settle();
            ::raise(SIGTERM);
            settle();
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST(TerminationSignals, TheSameSignalAgainEndsTheProcessWhileTheMainThreadIsTooBusyToRead) {
    // The main loop never runs here, as in a window stuck in long work.
    EXPECT_EXIT(
        {
            platform::TerminationSignals watcher([] {});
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
        platform::TerminationSignals watcher([&quits] { ++quits; });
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
