/*
 * Runs the shell command through a fake shell that records each prompt sheet and lets the test
 * answer it or cancel it. runEntered drives the usual path: start the command on a text, check
 * that it waits for the prompt, answer with a command line, then wait for the run to end. Tests
 * cover the prompt's title and remembered line, piping text through a command, the messages for
 * failing, timed-out and oversized runs, blank or cancelled answers, and a missing editor window.
 * The remembered line is cleared before and after each test, so no test sees another test's line.
 */
#include <gtest/gtest.h>

#include <QString>

#include "Application/Commands/Pipette.h"
#include "Application/Commands/ShellCommandPrompt.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"

namespace {

// The stored names, which users' settings files already hold.
constexpr const char* kDefaultShellCommandKey = "defaultShellCommand";
constexpr const char* kShellCommandTimeoutKey = "shellCommandTimeout";

class ShellCommand : public ::testing::Test {
protected:
    // Clearing the stored line here is what makes the first prompt offer an empty default.
    void SetUp() override {
        support::resetCommandState();
        platform::UserDefaults::standard().removeObject(kDefaultShellCommandKey);
    }
    void TearDown() override { platform::UserDefaults::standard().removeObject(kDefaultShellCommandKey); }

    // Runs the command on `input`, answers its prompt with `commandLine` and
    // waits for the run to end (a command that writes what a note may hold
    // before it is ended takes seconds on a busy machine).
    support::CommandResult runEntered(const QString& input, const QString& commandLine) {
        scrivloom::ZRunShellCommand command;
        command.text = input;
        const support::PendingRun run(command);
        EXPECT_NE(shell.lastSheet(), nullptr);
        // There is no completion yet: the command must wait for the prompt to be answered.
        EXPECT_EQ(run.result().calls, 0);
        shell.answerOK(commandLine);
        EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
        return run.wait(60.0);
    }

    std::optional<std::string> stored() const {
        return platform::UserDefaults::standard().stringForKey(kDefaultShellCommandKey);
    }

    // Created afresh for each test, like any fixture member.
    support::FakeShell shell;
};

TEST_F(ShellCommand, AsksWithItsTitleAndOffersTheLastCommandLine) {
    scrivloom::ZRunShellCommand command;
    EXPECT_EQ(command.name(), "Run Shell Command");
    {
        const support::PendingRun run(command);
        ASSERT_NE(shell.lastSheet(), nullptr);
        EXPECT_EQ(shell.lastSheet()->title, "Enter shell command. (Will receive text to stdin.)");
        EXPECT_EQ(shell.lastSheet()->defaultInput, "");
        shell.answerCancel();
        run.wait();
    }
    // Leading and trailing spaces are offered back exactly as they were stored.
    platform::UserDefaults::standard().setString(" sort -r ", kDefaultShellCommandKey);
    const support::PendingRun run(command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->defaultInput, " sort -r ");
    shell.answerCancel();
    run.wait();
}

TEST_F(ShellCommand, PipesTheTextThroughTheCommandAndKeepsTheLineAsTyped) {
    const support::CommandResult result = runEntered("hello\nworld\n", "  tr a-z A-Z  ");
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "HELLO\nWORLD\n");
    // The line is stored as typed, spaces included, even though it ran as a command.
    EXPECT_EQ(stored(), "  tr a-z A-Z  ");
}

TEST_F(ShellCommand, ACommandThatPrintsNothingSucceedsWithAnEmptyText) {
    const support::CommandResult result = runEntered("abc", "cat > /dev/null");
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "");
}

// A failing command's output is never taken for the result, so a half-done
// run cannot replace the note; the user is told how it ended and what it
// wrote to its standard error.
TEST_F(ShellCommand, AFailingCommandFailsWithAMessageInsteadOfItsOutput) {
    struct Case {
        const char* commandLine;
        const char* message;
    };
    const Case cases[] = {
        {"false", "The shell command ended with status 1."},
        {"echo partial; exit 3", "The shell command ended with status 3."},
        {"echo partial; echo '  tr: missing operand  ' >&2; exit 1",
         "The shell command ended with status 1.\n\ntr: missing operand"},
    };
    // The standard error text is trimmed of its spaces and placed after a blank line, while the
    // printed "partial" never appears. The line is stored even when the command fails.
    for (const Case& c : cases) {
        const support::CommandResult result = runEntered("abc", c.commandLine);
        EXPECT_EQ(result.calls, 1) << c.commandLine;
        EXPECT_FALSE(result.success) << c.commandLine;
        EXPECT_EQ(result.text, QString::fromUtf8(c.message)) << c.commandLine;
        EXPECT_EQ(stored(), c.commandLine);
    }
    const support::CommandResult missing = runEntered("abc", "no-such-program-here");
    ASSERT_TRUE(missing.text.has_value());
    // 127 is the status the shell gives for a command it cannot find. The end of the message comes
    // from the shell's own error text.
    EXPECT_TRUE(missing.text->startsWith("The shell command ended with status 127.\n\n"));
    EXPECT_TRUE(missing.text->endsWith("no-such-program-here: command not found"))
        << missing.text->toStdString();
}

TEST_F(ShellCommand, ACommandStoppedForRunningTooLongSaysSoInsteadOfAStatus) {
    auto& defaults = platform::UserDefaults::standard();
    // Sets a one-second limit and removes it right after the run, so later tests keep the default.
    // What the command wrote to standard error before it was stopped is still shown.
    defaults.setInteger(1, kShellCommandTimeoutKey);
    const support::CommandResult result = runEntered("abc", "echo stuck >&2; sleep 1000");
    defaults.removeObject(kShellCommandTimeoutKey);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text,
              QStringLiteral("The shell command was stopped after 1 s, the longest it may run.\n\nstuck"));
}

TEST_F(ShellCommand, ACommandStoppedForWritingMoreThanANoteMayHoldSaysSo) {
    // This command writes without end, so only the output limit can stop it.
    const support::CommandResult result = runEntered("abc", "yes");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(
        result.text,
        QStringLiteral("The shell command was stopped: it wrote more than the 100 MB a note may hold."));
}

TEST_F(ShellCommand, ABlankLineOrCancelEndsWithoutTextAndStoresNothing) {
    platform::UserDefaults::standard().setString("earlier", kDefaultShellCommandKey);
    // Blank answers, including ones made only of tabs and newlines, end like a cancel. Completion
    // is still called once, with no text and no success, and the earlier line stays stored.
    for (const char* blank : {"", "   ", " \t\n "}) {
        const support::CommandResult result = runEntered("abc", blank);
        EXPECT_EQ(result.calls, 1) << '"' << blank << '"';
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, std::nullopt);
        EXPECT_EQ(stored(), "earlier");
    }
    scrivloom::ZRunShellCommand command;
    const support::PendingRun run(command);
    shell.answerCancel();
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
    EXPECT_EQ(stored(), "earlier");
}

TEST_F(ShellCommand, WithoutAnEditorWindowEndsAsCancelled) {
    // Without a window no sheet is shown at all, and the run ends at once as cancelled.
    shell.editor().setHasWindow(false);
    scrivloom::ZRunShellCommand command;
    command.text = "abc";
    const support::CommandResult result = support::runCommand(command);
    EXPECT_TRUE(shell.sheets().empty());
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
}

}  // namespace
