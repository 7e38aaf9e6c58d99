/*
 * Checks runs started through the support runner: the first run records "The Beginning" with the
 * untouched input and then a placeholder for the run, and each later run adds one placeholder. It
 * checks the per-command run counter in the standard user defaults, keyed by "command_run_" plus
 * the title or the third-party service name, including text values and clamping. It also covers
 * the busy indicator's timing, the front editor becoming read-only, and a run called directly
 * leaving no records. The three test commands differ only in how run() completes. Each test starts
 * from reset command state with its counter keys removed, so every count starts at zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Application/Commands/Command.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/GlobalSpinner.h"
#include "Application/Commands/RunRecords.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeBusyIndicator.h"
#include "tests/support/FakeShell.h"
#include "tests/support/ManualTime.h"

namespace {

using scrivloom::Command;
using scrivloom::commandHistory;

const QString kTitle = QStringLiteral("Uppercase Test Text");
// Key of the counter for a command with no service name.
const std::string kCounterKey = "command_run_Uppercase Test Text";
const QString kServiceName = QStringLiteral("Other App: Make Uppercase");
// Key used instead of kCounterKey once thirdPartyServiceName is set.
const std::string kServiceCounterKey = "command_run_Other App: Make Uppercase";

// A command that works in memory: it completes before run() returns.
class UppercaseCommand : public Command {
public:
    QString name() const override { return kTitle; }
    // willRun() comes first, so the records exist before the completion is called; the check lets
    // a null completion through, as AnEmptyCompletionIsAllowed needs.
    void run(Completion completion) override {
        willRun();
        if (completion) {
            completion(text.toUpper(), true);
        }
    }
};

// A command whose run waits on someone else, as a request over the network
// does: it asks for the busy indicator at once.
class AwaitingCommand : public UppercaseCommand {
public:
    // The completion is dropped, so this run never completes; AtOnce makes the indicator animate
    // without the five-second wait shown for UppercaseCommand.
    void run(Completion) override { willRun(BusyStart::AtOnce); }
};

// A command that keeps the base run(): it only performs willRun().
class BaseRunCommand : public Command {
public:
    // Needed because the base name() aborts, as the death test at the end shows.
    QString name() const override { return QStringLiteral("Base Run Test"); }
};

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        // "Base Run Test" is removed too, because BaseRunCommand's counter is keyed by that name.
        for (const auto& key : {kCounterKey, kServiceCounterKey, std::string("command_run_Base Run Test")}) {
            defaults().removeObject(key);
        }
    }
    void TearDown() override { support::resetCommandState(); }
};

// The placeholder has no text and no success, as it is written when the run starts; the dates must
// not go backwards from before the run to the Beginning to the placeholder.
TEST_F(CommandTest, FirstRunRecordsTheBeginningWithUntouchedInputThenItsPlaceholder) {
    UppercaseCommand command;
    command.text = QStringLiteral("only the selection");
    const QDateTime before = QDateTime::currentDateTime();

    const auto result = support::runCommand(command);

    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.text, QStringLiteral("ONLY THE SELECTION"));
    ASSERT_EQ(commandHistory().size(), 2u);
    const auto& beginning = commandHistory()[0];
    EXPECT_EQ(beginning.name, QStringLiteral("The Beginning"));
    EXPECT_EQ(beginning.text, QStringLiteral("only the selection"));
    EXPECT_TRUE(beginning.success);
    const auto& placeholder = commandHistory()[1];
    EXPECT_EQ(placeholder.name, kTitle);
    EXPECT_EQ(placeholder.text, std::nullopt);
    EXPECT_FALSE(placeholder.success);
    EXPECT_LE(before, beginning.date);
    EXPECT_LE(beginning.date, placeholder.date);
}

// PendingRun is used because BaseRunCommand never completes; its placeholder is still added at
// start, giving 1 Beginning plus 2 placeholders.
TEST_F(CommandTest, LaterRunsAddOneEntryEach) {
    UppercaseCommand first;
    first.text = QStringLiteral("first input");
    support::runCommand(first);
    BaseRunCommand second;
    second.text = QStringLiteral("second input");
    support::PendingRun run(second);

    ASSERT_EQ(commandHistory().size(), 3u);
    EXPECT_EQ(commandHistory()[0].text, QStringLiteral("first input"));
    EXPECT_EQ(commandHistory()[1].name, kTitle);
    EXPECT_EQ(commandHistory()[2].name, QStringLiteral("Base Run Test"));
    EXPECT_EQ(commandHistory()[2].text, std::nullopt);
}

// Entry 0 is the Beginning, so the two runs own entries 1 and 2 in start order; IDs are compared
// so that a run can find its own placeholder.
TEST_F(CommandTest, EveryRunKnowsItsOwnPlaceholderAmongDistinctEntryIDs) {
    BaseRunCommand first;
    BaseRunCommand second;

    support::PendingRun firstRun(first);
    support::PendingRun secondRun(second);

    ASSERT_EQ(commandHistory().size(), 3u);
    ASSERT_TRUE(firstRun.entryID().has_value());
    ASSERT_TRUE(secondRun.entryID().has_value());
    EXPECT_EQ(commandHistory()[1].entryID, *firstRun.entryID());
    EXPECT_EQ(commandHistory()[2].entryID, *secondRun.entryID());
    EXPECT_NE(commandHistory()[0].entryID, commandHistory()[1].entryID);
    EXPECT_NE(commandHistory()[0].entryID, 0u);
}

// Only the first run records the Beginning, so two runs make 3 entries, not 4, and the Beginning
// keeps the first input "a".
TEST_F(CommandTest, RepeatRunOfTheSameObjectCountsTwiceAndAddsTwoEntries) {
    UppercaseCommand command;
    command.text = QStringLiteral("a");
    support::runCommand(command);
    command.text = QStringLiteral("b");
    support::runCommand(command);

    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 2);
    EXPECT_EQ(defaults().integerForKey(kCounterKey), 2);
    ASSERT_EQ(commandHistory().size(), 3u);
    EXPECT_EQ(commandHistory()[0].text, QStringLiteral("a"));
    EXPECT_EQ(commandHistory()[1].name, kTitle);
    EXPECT_EQ(commandHistory()[2].name, kTitle);
}

// A fresh command without the service name reads 0, because its title key was removed in SetUp and
// nothing wrote it.
TEST_F(CommandTest, ServiceNameKeysTheCounterButTheHistoryShowsTheTitle) {
    UppercaseCommand command;
    command.thirdPartyServiceName = kServiceName;
    support::runCommand(command);

    EXPECT_EQ(defaults().integerForKey(kServiceCounterKey), 1);
    EXPECT_EQ(defaults().objectForKey(kCounterKey), std::nullopt);
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 1);
    EXPECT_EQ(commandHistory().back().name, kTitle);

    UppercaseCommand plain;
    EXPECT_EQ(scrivloom::RunRecords::runCount(plain), 0);
}

// A missing key reads as 0; after one run the stored value is an int64, not text.
TEST_F(CommandTest, CounterNeverWrittenReadsZeroAndOneRunStoresAnInteger) {
    UppercaseCommand command;
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 0);

    support::runCommand(command);

    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 1);
    const auto stored = defaults().objectForKey(kCounterKey);
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(stored->is<std::int64_t>());
    EXPECT_EQ(*stored->get<std::int64_t>(), 1);
}

// The text "12" is read as 12, incremented to 13 and stored back as an int64.
TEST_F(CommandTest, CounterStoredAsTextIsReadAsANumberAndWrittenBackAsAnInteger) {
    defaults().setValue(platform::PlistValue("12"), kCounterKey);
    UppercaseCommand command;
    support::runCommand(command);

    const auto stored = defaults().objectForKey(kCounterKey);
    ASSERT_TRUE(stored.has_value() && stored->is<std::int64_t>());
    EXPECT_EQ(*stored->get<std::int64_t>(), 13);
}

// Incrementing past the int64 maximum would overflow, so the stored value stays at the maximum
// while runCount() clamps it to the int maximum.
TEST_F(CommandTest, CounterAtTheLargestValueStaysThere) {
    constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
    defaults().setValue(platform::PlistValue(kLargest), kCounterKey);
    UppercaseCommand command;
    support::runCommand(command);

    EXPECT_EQ(defaults().integerForKey(kCounterKey), kLargest);
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), std::numeric_limits<int>::max());
}

// 5 000 000 000 exceeds the int range in both signs and is clamped to the int maximum and minimum;
// 41 passes through unchanged.
TEST_F(CommandTest, RunCountBeyondTheIntRangeIsClamped) {
    defaults().setValue(platform::PlistValue(std::int64_t{5'000'000'000}), kCounterKey);
    EXPECT_EQ(scrivloom::RunRecords::runCount(UppercaseCommand()), std::numeric_limits<int>::max());
    defaults().setValue(platform::PlistValue(std::int64_t{-5'000'000'000}), kCounterKey);
    EXPECT_EQ(scrivloom::RunRecords::runCount(UppercaseCommand()), std::numeric_limits<int>::min());
    defaults().setValue(platform::PlistValue(std::int64_t{41}), kCounterKey);
    EXPECT_EQ(scrivloom::RunRecords::runCount(UppercaseCommand()), 41);
}

// ManualTime lets MainLoop::advance move time by hand: after 4.9 seconds the indicator is still
// idle, and after 0.1 more, at 5.0, it animates.
TEST_F(CommandTest, WithoutAnEditorTheRunStillRecordsCountsAndStartsTheSpinnerAfterFiveSeconds) {
    ASSERT_EQ(support::FakeShell::installed(), nullptr);
    support::ManualTime time;
    const auto indicator = support::FakeBusyIndicator::registered();
    UppercaseCommand command;

    const auto result = support::runCommand(command);

    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(commandHistory().size(), 2u);
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 1);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 1);
    platform::MainLoop::advance(4.9);
    EXPECT_FALSE(indicator->isAnimating());
    platform::MainLoop::advance(0.1);
    EXPECT_TRUE(indicator->isAnimating());
}

// No time is advanced here, so the animation can only come from the immediate start; starts()
// shows it started just once.
TEST_F(CommandTest, ARunThatAsksForTheBusyIndicatorAtOnceStartsTheIndicatorsAtOnce) {
    support::ManualTime time;
    const auto indicator = support::FakeBusyIndicator::registered();
    AwaitingCommand command;

    support::PendingRun run(command);

    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->starts(), 1);
}

// setEditable is called exactly once, turning the editor from editable to read-only.
TEST_F(CommandTest, TheFrontEditorBecomesReadOnly) {
    support::FakeShell shell;
    BaseRunCommand command;
    ASSERT_TRUE(shell.editor().isEditable());

    support::PendingRun run(command);

    EXPECT_FALSE(shell.editor().isEditable());
    EXPECT_EQ(shell.editor().setEditableCalls(), 1);
}

// With no editor the run still completes and records history, and setEditable is never called.
TEST_F(CommandTest, AShellWithoutAnEditorIsLeftAlone) {
    support::FakeShell shell;
    shell.setHasEditor(false);
    UppercaseCommand command;

    const auto result = support::runCommand(command);

    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(shell.editor().setEditableCalls(), 0);
    EXPECT_EQ(commandHistory().size(), 2u);
}

// Even after queued main-thread work is drained, the completion is not called, yet the records
// from willRun() are all in place.
TEST_F(CommandTest, BaseRunPerformsWillRunAndNeverCompletes) {
    BaseRunCommand command;
    command.text = QStringLiteral("input");

    support::PendingRun run(command);
    platform::Dispatch::drainMain();

    EXPECT_EQ(run.result().calls, 0);
    EXPECT_EQ(commandHistory().size(), 2u);
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 1);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 1);
}

TEST_F(CommandTest, AnEmptyCompletionIsAllowed) {
    UppercaseCommand command;
    support::startRun(command, nullptr);
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 1);
    EXPECT_EQ(commandHistory().size(), 2u);
}

// The records of a run belong to whoever starts it: a command run on its own
// (a pipeline's step, a command-line tool) only does its work.
TEST_F(CommandTest, ARunThatNobodyStartedLeavesNoRecords) {
    // The shell is installed so that the unchanged editor below is a real check rather than an
    // absent one.
    support::FakeShell shell;
    UppercaseCommand command;
    command.text = QStringLiteral("input");
    std::optional<QString> output;

    // run() is called directly instead of through the support runner, which here is the only
    // difference from the runs above.
    command.run([&](std::optional<QString> text, bool) { output = std::move(text); });

    EXPECT_EQ(output, QStringLiteral("INPUT"));
    EXPECT_TRUE(commandHistory().empty());
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 0);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 0);
    EXPECT_TRUE(shell.editor().isEditable());
}

TEST(CommandDeathTest, BaseNameIsAFatalProgrammingError) {
    // The threadsafe style re-executes the test binary for the dying child, avoiding forking a
    // process that may hold other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)Command().name(), "has no title");
}

}  // namespace
