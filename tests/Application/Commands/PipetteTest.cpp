/*
 * Exercises Pipette's three ways of starting a program by running real programs, then spinning the
 * main loop until the completion fires. run takes a program and an argument list, runShell a
 * command line that bash runs, and runFilter a program, arguments and a time limit. Each
 * completion is recorded into a shared Reported, so the tests can check that it came exactly once,
 * after the starting call returned and on the main queue. They also check the output and status,
 * and for shell and filter runs the standard error and how the run ended. A timeout is set through
 * the stored user default and removed again right after the run.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "Application/Commands/LargestNote.h"
#include "Application/Commands/Pipette.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

// The stored name, which users' settings files already hold.
constexpr const char* kShellCommandTimeoutKey = "shellCommandTimeout";

using scrivloom::Pipette;

// What the runner reported, and where.
struct Reported {
    // Counted rather than flagged, so a second completion call shows up as 2.
    int calls = 0;
    // Stays nullopt until a completion writes it, and a completion may itself pass nullopt when no
    // text came back.
    std::optional<QString> output;
    std::optional<std::int32_t> status;
    // Shell runs only: the captured standard error.
    QString errors;
    // Shell and filter runs only: how the run ended.
    platform::ProcessEnd end = platform::ProcessEnd::Exited;
    // Taken at the moment of the call, so it reflects the thread the completion actually ran on.
    bool onMainThread = false;
};

// The lambda holds its own copy of the shared pointer, so the Reported stays alive for as long as
// the completion does.
Pipette::Completion recording(const std::shared_ptr<Reported>& reported) {
    return [reported](std::optional<QString> output, std::optional<std::int32_t> status) {
        ++reported->calls;
        reported->output = std::move(output);
        reported->status = status;
        reported->onMainThread = platform::Dispatch::main().isCurrent();
    };
}

// Waits for the completion, then runs whatever else is ready so a second
// (wrong) call would be counted too.
Reported awaited(const std::shared_ptr<Reported>& reported) {
    // 60.0 is the limit handed to runUntil; a run that never reports leaves calls at 0, and the
    // caller's expectations then fail.
    platform::MainLoop::runUntil([&] { return reported->calls > 0; }, 60.0);
    platform::Dispatch::drainMain();
    // Returns a copy, so anything that touches the shared Reported later does not change what the
    // test checks.
    return *reported;
}

Reported run(const QString& program, const std::optional<QStringList>& arguments,
             const std::optional<QString>& input) {
    auto reported = std::make_shared<Reported>();
    Pipette::run(program, arguments, input, recording(reported));
    // Nothing is reported before run() has returned.
    EXPECT_EQ(reported->calls, 0);
    return awaited(reported);
}

// Hands a ShellResult on to what the test reads.
Pipette::ShellCompletion recordingAll(const std::shared_ptr<Reported>& reported) {
    return [reported](Pipette::ShellResult result) {
        // Reuses recording so that calls, output, status and thread are filled the same way as for
        // run(); errors and end are added after it.
        recording(reported)(std::move(result.output), result.status);
        reported->errors = result.errors;
        reported->end = result.end;
    };
}

Reported runShell(const QString& commandLine, const std::optional<QString>& input) {
    auto reported = std::make_shared<Reported>();
    Pipette::runShell(commandLine, input, recordingAll(reported));
    EXPECT_EQ(reported->calls, 0);
    return awaited(reported);
}

TEST(Pipette, TextComesBackThroughCatOnTheMainQueue) {
    // Mixes multi-byte UTF-8, a character outside the BMP and line feeds, so any mangling in the
    // round trip through bytes shows.
    const QString text = QStringLiteral("naïve café ☕ 𝄞\nsecond line\n");
    const auto reported = run(QStringLiteral("/bin/cat"), std::nullopt, text);
    EXPECT_EQ(reported.calls, 1);
    EXPECT_TRUE(reported.onMainThread);
    EXPECT_EQ(reported.output, text);  // the final line feed is kept
    EXPECT_EQ(reported.status, 0);
}

TEST(Pipette, OneMebibyteOfTextComesBackUnchanged) {
    QString text;
    // size() counts UTF-16 units, so the last line pushes the text a little past 1 << 20 =
    // 1,048,576.
    for (int i = 0; text.size() < (1 << 20); ++i) {
        text += QStringLiteral("line %1 with ünïcödé and 🎉\n").arg(i);
    }
    const auto reported = run(QStringLiteral("/bin/cat"), std::nullopt, text);
    EXPECT_EQ(reported.output, text);
    EXPECT_EQ(reported.status, 0);
}

TEST(Pipette, ShellFormUpperCasesWithTr) {
    const auto reported = runShell(QStringLiteral("tr a-z A-Z"), QStringLiteral("hello world"));
    EXPECT_TRUE(reported.onMainThread);
    EXPECT_EQ(reported.output, QStringLiteral("HELLO WORLD"));
    EXPECT_EQ(reported.status, 0);
}

TEST(Pipette, ShellFormRunsBash) {
    // BASH_VERSION is set only inside bash, never by sh or the environment.
    const auto reported = runShell(QStringLiteral("printf %s \"${BASH_VERSION:+bash}\""), QString());
    EXPECT_EQ(reported.output, QStringLiteral("bash"));
}

TEST(Pipette, FailingStatusIsPassedOnWithItsOutput) {
    const auto reported = runShell(QStringLiteral("exit 1"), QString());
    EXPECT_EQ(reported.calls, 1);
    // exit 1 prints nothing, so the output is an empty string rather than nullopt: a failing
    // status still brings its text back.
    EXPECT_EQ(reported.output, QString());
    EXPECT_EQ(reported.status, 1);
}

// The user's command line says why it failed on its standard error; that is
// kept apart from the output, within its cap, and also when the run is ended.
TEST(Pipette, AShellCommandsStandardErrorComesBackApart) {
    const auto failed = runShell(QStringLiteral("echo out; echo 'no such thing: x' >&2; exit 2"), QString());
    EXPECT_EQ(failed.output, QStringLiteral("out\n"));
    EXPECT_EQ(failed.errors, QStringLiteral("no such thing: x\n"));
    EXPECT_EQ(failed.status, 2);

    // A million bytes go to standard error while standard output gets only "done"; the errors come
    // back cut to 64 * 1024 = 65,536 characters, and the run still finishes.
    const auto flood =
        runShell(QStringLiteral("head -c 1000000 /dev/zero | tr '\\0' e >&2; echo done"), QString());
    EXPECT_EQ(flood.output, QStringLiteral("done\n"));
    EXPECT_EQ(flood.errors, QString(64 * 1024, u'e'));

    auto& defaults = platform::UserDefaults::standard();
    defaults.setInteger(1, kShellCommandTimeoutKey);
    // With a timeout of 1, sleep 1000 is ended; the error text written before that is still
    // returned, while the output is nullopt.
    const auto ended = runShell(QStringLiteral("echo stuck >&2; sleep 1000"), QString());
    // Removed straight away so that later runs use the default timeout.
    defaults.removeObject(kShellCommandTimeoutKey);
    EXPECT_EQ(ended.output, std::nullopt);
    EXPECT_EQ(ended.errors, QStringLiteral("stuck\n"));
}

TEST(Pipette, NothingIsRunWithoutInputOrWithInputThatIsNotText) {
    // 0xD800 with no low surrogate after it cannot be encoded as UTF-8, so the run is refused just
    // as when there is no input.
    const QString loneSurrogate = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    for (const auto& input : {std::optional<QString>(), std::optional<QString>(loneSurrogate)}) {
        const auto reported = run(QStringLiteral("/bin/cat"), std::nullopt, input);
        // Even a refused run reports once and on the main thread, with both output and status
        // empty.
        EXPECT_EQ(reported.calls, 1);
        EXPECT_TRUE(reported.onMainThread);
        EXPECT_EQ(reported.output, std::nullopt);
        EXPECT_EQ(reported.status, std::nullopt);
    }
}

TEST(Pipette, ProgramThatCannotBeStartedGivesNothing) {
    const auto reported = run(QStringLiteral("/bin/does-not-exist"), std::nullopt, QStringLiteral("text"));
    EXPECT_EQ(reported.calls, 1);
    EXPECT_TRUE(reported.onMainThread);
    // A start failure gives no status either, unlike a program that exits non-zero.
    EXPECT_EQ(reported.output, std::nullopt);
    EXPECT_EQ(reported.status, std::nullopt);
}

TEST(Pipette, OutputThatIsNotUtf8GivesNoTextButTheStatus) {
    // The first command writes a byte that UTF-8 never uses, and the second ends partway through a
    // two-byte sequence; the status is still passed on.
    for (const char* bytes : {"printf 'a\\377b'", "printf 'ab\\303'"}) {
        const auto reported = runShell(QString::fromUtf8(bytes), QString());
        EXPECT_EQ(reported.output, std::nullopt) << bytes;
        EXPECT_EQ(reported.status, 0) << bytes;
    }
}

TEST(Pipette, ByteOrderMarkIsPartOfTheOutput) {
    // The three bytes are the UTF-8 byte order mark; they are decoded to U+FEFF and kept rather
    // than stripped.
    const auto reported = runShell(QStringLiteral("printf '\\357\\273\\277x'"), QString());
    EXPECT_EQ(reported.output, QString(QChar(0xFEFF)) + u'x');
}

TEST(Pipette, ArgumentsWithQuotesReachTheProgramAsTheyAre) {
    const auto reported =
        run(QStringLiteral("/usr/bin/printf"),
            QStringList{QStringLiteral("<%s>"), QStringLiteral("'A-Za-z'"), QStringLiteral("\"two words\"")},
            QString());
    EXPECT_EQ(reported.output, QStringLiteral("<'A-Za-z'><\"two words\">"));
}

TEST(Pipette, NoArgumentListStartsTheProgramWithNoArguments) {
    // echo with no arguments prints only a line feed, which shows that nullopt arguments mean an
    // empty list.
    const auto reported = run(QStringLiteral("/bin/echo"), std::nullopt, QString());
    EXPECT_EQ(reported.output, QStringLiteral("\n"));
    EXPECT_EQ(reported.status, 0);
}

TEST(Pipette, EmptyInputIsAnImmediateEndOfFile) {
    // wc -c counting 0 shows that the child's standard input was closed at once.
    const auto reported = run(QStringLiteral("/usr/bin/wc"), QStringList{QStringLiteral("-c")}, QString());
    EXPECT_EQ(reported.output, QStringLiteral("0\n"));
}

TEST(Pipette, ChildThatReadsNothingDoesNotHurtTheApplication) {
    // true exits without reading 4 << 20 = 4,194,304 units of input; the run must still report
    // status 0 and empty output although nobody reads what is written to it.
    const auto reported = run(QStringLiteral("/bin/true"), std::nullopt, QString(4 << 20, u'x'));
    EXPECT_EQ(reported.calls, 1);
    EXPECT_EQ(reported.output, QString());
    EXPECT_EQ(reported.status, 0);
}

TEST(Pipette, SeveralRunsAtOnceEachGetTheirOwnResult) {
    constexpr int kRuns = 6;
    std::vector<std::shared_ptr<Reported>> reports;
    for (int i = 0; i < kRuns; ++i) {
        reports.push_back(std::make_shared<Reported>());
        // Each run gets its own length and letter (100000 + i copies of 'a' + i), so any mix-up
        // between runs changes the output.
        Pipette::run(QStringLiteral("/bin/cat"), std::nullopt, QString(100000 + i, QChar(u'a' + i)),
                     recording(reports.back()));
    }
    // Waits until all six have reported, then drains the main queue so that any duplicate call is
    // counted too.
    platform::MainLoop::runUntil(
        [&] {
            return std::all_of(reports.begin(), reports.end(), [](const auto& r) { return r->calls > 0; });
        },
        30.0);
    platform::Dispatch::drainMain();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(reports[i]->calls, 1) << i;
        EXPECT_EQ(reports[i]->output, QString(100000 + i, QChar(u'a' + i))) << i;
    }
}

TEST(Pipette, AShellCommandRunsNoLongerThanItsSetting) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setInteger(1, kShellCommandTimeoutKey);
    const auto started = std::chrono::steady_clock::now();
    const Reported result = runShell(QStringLiteral("sleep 1000"), QString());
    defaults.removeObject(kShellCommandTimeoutKey);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.output, std::nullopt);
    // Ended by the timeout, the run reports SIGTERM as its status and no output; the 10-second
    // bound shows it did not wait for the sleep to finish.
    EXPECT_EQ(result.status, SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(Pipette, CancellingAllEndsTheRunsInProgress) {
    auto reported = std::make_shared<Reported>();
    Pipette::run(QStringLiteral("/bin/sleep"), QStringList{QStringLiteral("1000")}, QString(),
                 recording(reported));
    // Called right after starting and before the loop runs; the run in progress is ended, yet its
    // completion still comes once on the main thread.
    Pipette::cancelAll();
    const Reported result = awaited(reported);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.output, std::nullopt);
    EXPECT_TRUE(result.onMainThread);
    // A run started afterwards is not affected.
    EXPECT_EQ(run(QStringLiteral("/bin/cat"), std::nullopt, QStringLiteral("later")).output,
              QStringLiteral("later"));
}

// Whichever door starts a program, its output counts against what a note
// may hold, in the UTF-8 bytes it arrives as: one byte more ends the run and
// no output comes back (also from a program that would end by itself soon
// after), so a flood never costs more than a note's worth of memory.
TEST(Pipette, OutputPastWhatANoteMayHoldEndsTheRunWhicheverDoorStartedIt) {
    // head gives exactly kLargestNote + 1 bytes, one more than a note may hold.
    const QString overLimit =
        QStringLiteral("head -c %1 /dev/zero | tr '\\0' x").arg(scrivloom::kLargestNote + 1);
    // yes never ends by itself, so only the output cap can stop it.
    const QString endless = QStringLiteral("exec yes");
    const QString bash = QStringLiteral("/bin/bash");
    const struct {
        const char* door;
        std::function<void(const QString& line, const std::shared_ptr<Reported>&)> start;
        // run's completion receives no end value, so only runShell and runFilter are checked for
        // OutputTooLarge.
        bool tellsTheEnd;
    } doors[] = {
        {"run",
         [&](const QString& line, const std::shared_ptr<Reported>& reported) {
             Pipette::run(bash, QStringList{QStringLiteral("-c"), line}, QString(), recording(reported));
         },
         false},
        {"runShell",
         [](const QString& line, const std::shared_ptr<Reported>& reported) {
             Pipette::runShell(line, QString(), recordingAll(reported));
         },
         true},
        {"runFilter",
         [&](const QString& line, const std::shared_ptr<Reported>& reported) {
             // Five minutes is far beyond the test, so it is the output cap and not the time limit
             // that ends these runs.
             Pipette::runFilter(bash, {QStringLiteral("-c"), line}, QString(), std::chrono::minutes(5),
                                recordingAll(reported));
         },
         true},
    };
    for (const auto& door : doors) {
        for (const QString& line : {overLimit, endless}) {
            auto reported = std::make_shared<Reported>();
            door.start(line, reported);
            const Reported result = awaited(reported);
            EXPECT_EQ(result.calls, 1) << door.door << ": " << line.toStdString();
            EXPECT_EQ(result.output, std::nullopt) << door.door << ": " << line.toStdString();
            if (door.tellsTheEnd) {
                EXPECT_EQ(result.end, platform::ProcessEnd::OutputTooLarge)
                    << door.door << ": " << line.toStdString();
            }
        }
    }
    // What a note may hold to the byte is a result.
    const auto whole =
        runShell(QStringLiteral("head -c %1 /dev/zero | tr '\\0' x").arg(scrivloom::kLargestNote), QString());
    EXPECT_EQ(whole.end, platform::ProcessEnd::Exited);
    ASSERT_TRUE(whole.output.has_value());
    // Each x is one UTF-8 byte and one UTF-16 unit, so size() can be compared directly with the
    // byte limit.
    EXPECT_EQ(std::uint64_t(whole.output->size()), scrivloom::kLargestNote);
}

}  // namespace
