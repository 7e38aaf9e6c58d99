/*
 * Implements the shared checks that command tests use to run a command and judge how it completes.
 * Commands come from a Make, and fromTable puts off its action-table lookup until the command is
 * made. Each check sets command.text, starts a support::PendingRun, and compares the completions
 * counted straight away with those counted after wait(). An in-memory command must already have
 * completed once, while a tool command must not yet have completed. The called-off checks also
 * record the run count and the history size beforehand and require both to be unchanged
 * afterwards.
 */
#include "tests/Application/Commands/CommandCases.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/RunRecords.h"
#include "Application/Shell/ActionTable.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/CommandRunner.h"

namespace commandcases {

Make fromTable(const char* name) {
    // The name pointer is captured as is, so the string must outlive the Make; string literals do.
    return [name]() -> std::shared_ptr<scrivloom::Command> {
        const scrivloom::Action* action = scrivloom::actionNamed(name);
        if (action == nullptr) {
            // Thrown, not returned: the case would go on with no command to run.
            throw std::invalid_argument(std::string(name) + " has no row in the action table");
        }
        // A new command is made on each call of the Make, so each check works on a fresh object.
        return action->makeCommand();
    };
}

namespace {

void expectImmediateRunOf(scrivloom::Command& command, const Case& c) {
    EXPECT_EQ(command.name(), QString::fromUtf8(c.title));
    command.text = QString::fromUtf8(c.input);
    // Building the PendingRun starts the run, so result() read at once shows the completions made
    // so far.
    support::PendingRun run(command);
    // One completion before wait() means the command finished inside run() itself.
    EXPECT_EQ(run.result().calls, 1);
    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QString::fromUtf8(c.expected));
}

}  // namespace

void expectImmediateRun(const Case& c) {
    SCOPED_TRACE(c.title);
    // The shared_ptr returned by make() lives until the end of the full expression, which keeps
    // the command alive through the check.
    expectImmediateRunOf(*c.make(), c);
}

void expectInMemoryRun(const Case& c) {
    SCOPED_TRACE(c.title);
    auto command = c.make();
    expectImmediateRunOf(*command, c);

    // The same object is reused with cleared text, so anything left over from the first run must
    // not change the second result.
    command->text.clear();
    // This second run goes through support::runCommand, so only its text and success are checked,
    // not when it completed.
    const auto empty = support::runCommand(*command);
    EXPECT_EQ(empty.text, QString());
    EXPECT_TRUE(empty.success);
}

void expectBackgroundRun(const Case& c) {
    SCOPED_TRACE(c.title);
    auto command = c.make();
    EXPECT_EQ(command->name(), QString::fromUtf8(c.title));
    // The background contract reuses the tool check: no completion when run() returns and exactly
    // one after waiting, for the real input and for the empty one.
    expectToolRun(*command, QString::fromUtf8(c.input), QString::fromUtf8(c.expected));
    expectToolRun(*command, QString(), QString());
}

void expectToolRun(scrivloom::Command& command, const QString& input, const QString& expected) {
    SCOPED_TRACE(command.name().toStdString() + " of \"" + input.toStdString() + "\"");
    command.text = input;
    support::PendingRun run(command);
    // Zero completions at this point means the result is reported only after run() has returned.
    EXPECT_EQ(run.result().calls, 0);
    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, expected);
}

namespace {

// Starts a run of `command` on `input`, lets `answer` answer for the person
// (or not), and checks that the run was called off before it began.
void expectCalledOff(scrivloom::Command& command, const QString& input, const std::function<void()>& answer) {
    SCOPED_TRACE(command.name().toStdString());
    command.text = input;
    // Both counts are taken before the run starts, so any history entry or counted run the attempt
    // creates shows up as a difference.
    const int countBefore = scrivloom::RunRecords::runCount(command);
    const std::size_t historyBefore = scrivloom::commandHistory().size();
    support::PendingRun run(command);
    // answer runs while the run is still pending and before wait(), so the shell can answer a
    // sheet that is still open.
    answer();
    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    // The text must be std::nullopt rather than an empty string, which tells "no output" apart
    // from an empty output.
    EXPECT_EQ(result.text, std::nullopt);
    // No entry ID means the run never reached its first step.
    EXPECT_EQ(run.entryID(), std::nullopt) << "the run began";
    EXPECT_EQ(scrivloom::commandHistory().size(), historyBefore);
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), countBefore);
}

}  // namespace

void expectCancelledRun(support::FakeShell& shell, scrivloom::Command& command, const QString& input) {
    expectCalledOff(command, input, [&shell] { shell.answerCancel(); });
}

void expectNoSheetEndsAsCancelled(support::FakeShell& shell, scrivloom::Command& command,
                                  const QString& input) {
    // Nothing is answered here: the lambda only checks that no sheet was shown, so the run has to
    // end as if cancelled on its own.
    expectCalledOff(command, input, [&shell] { EXPECT_TRUE(shell.sheets().empty()); });
}

// The locale_ member is built with the fixture before SetUp runs, so SetUp only has to reset
// command state.
void PinnedLocaleTest::SetUp() {
    support::resetCommandState();
}

}  // namespace commandcases
