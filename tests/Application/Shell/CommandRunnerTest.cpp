#include <gtest/gtest.h>

#include "Application/Commands/Command.h"
#include "Application/Shell/InputSheet.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/ShellFixture.h"

namespace {

using scrivloom::CompletionKind;
using scrivloom::GlobalSpinner;
using shelltest::ScriptedCommand;
using shelltest::ShellFixture;

class CommandRunnerTest : public ShellFixture {
protected:
    std::shared_ptr<ScriptedCommand> start(std::optional<QString> output = std::nullopt) {
        auto command = std::make_shared<ScriptedCommand>();
        command->completesAtOnce = false;
        command->output = std::move(output);
        delegate->runCommand(command, CompletionKind::SuccessOnly);
        return command;
    }
};

TEST_F(CommandRunnerTest, InputIsTheOutsideTextThenTheSelectionThenTheWholeNote) {
    editor.setText(QStringLiteral("alpha beta"));
    editor.select(6, 4);
    EXPECT_EQ(delegate->inputText(), QStringLiteral("beta"));
    editor.select(3, 0);
    EXPECT_EQ(delegate->inputText(), QStringLiteral("alpha beta"));
    delegate->temporaryServiceText = QStringLiteral("from outside");
    EXPECT_EQ(delegate->inputText(), QStringLiteral("from outside"));
    EXPECT_EQ(delegate->temporaryServiceText, QStringLiteral("from outside"));
    delegate->temporaryServiceText.reset();
    hasEditor = false;
    EXPECT_EQ(delegate->inputText(), QString());
}

TEST_F(CommandRunnerTest, TheEditorIsReadOnlyAndTheSpinnerBusyWhileARunIsUnderWay) {
    editor.setText(QStringLiteral("b\na"));
    const auto command = start();

    EXPECT_FALSE(editor.isEditable());
    EXPECT_EQ(GlobalSpinner::busyCount(), 1);
    EXPECT_TRUE(delegate->isRunPending());
    EXPECT_EQ(delegate->theCommand, command);

    command->finish(QStringLiteral("a\nb"), true);

    EXPECT_TRUE(editor.isEditable());
    EXPECT_EQ(GlobalSpinner::busyCount(), 0);
    EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));
}

TEST_F(CommandRunnerTest, OverlappingRunsEachCompleteTheirOwnHistoryEntry) {
    platform::UserDefaults::standard().setInteger(1, "defaultAction");
    editor.setText(QStringLiteral("note"));
    const auto slow = start();
    slow->title = QStringLiteral("Slow");
    const auto quick = run(QStringLiteral("quick output"), true);

    EXPECT_TRUE(editor.isEditable() == false) << "the slow run still holds the editor";
    slow->finish(QStringLiteral("slow output"), true);

    const auto& history = scrivloom::commandHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1].text, QStringLiteral("slow output"));
    EXPECT_TRUE(history[1].success);
    EXPECT_EQ(history[2].text, QStringLiteral("quick output"));
    EXPECT_TRUE(history[2].success);
    EXPECT_EQ(GlobalSpinner::busyCount(), 0);
    EXPECT_TRUE(editor.isEditable());
}

TEST_F(CommandRunnerTest, ARunWhoseNoteWasEditedMeanwhileLeavesTheEditAlone) {
    editor.setText(QStringLiteral("b\na"));
    const auto command = start();
    editor.setText(QStringLiteral("typed meanwhile"));

    command->finish(QStringLiteral("a\nb"), true);

    EXPECT_EQ(editor.string(), QStringLiteral("typed meanwhile"));
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    EXPECT_EQ(platform.alerts->shown[0].alert.informativeText,
              QStringLiteral("Something went wrong.\n\nYour text has not been modified."));
    EXPECT_FALSE(scrivloom::commandHistory().back().success);
    EXPECT_EQ(scrivloom::commandHistory().back().text, std::nullopt);
    EXPECT_TRUE(platform.sounds->played.empty());
}

TEST_F(CommandRunnerTest, ARunThatEndsBeforeItsStartLeavesOtherRunsAlone) {
    editor.setText(QStringLiteral("note"));
    const auto pending = start();
    const auto historyBefore = scrivloom::commandHistory().size();

    auto early = std::make_shared<ScriptedCommand>();
    early->reachesWillRun = false;
    early->success = false;
    delegate->runCommand(early, CompletionKind::SuccessOnlyQuietFailure);

    EXPECT_EQ(GlobalSpinner::busyCount(), 1);
    EXPECT_FALSE(editor.isEditable());
    ASSERT_EQ(scrivloom::commandHistory().size(), historyBefore);
    EXPECT_EQ(scrivloom::commandHistory().back().entryID, *pending->placeholderEntryID);
    EXPECT_EQ(scrivloom::commandHistory().back().text, std::nullopt);
}

TEST_F(CommandRunnerTest, RepeatRunsTheSameObjectOnFreshInputAndWaitsForTheRunBefore) {
    delegate->repeatLastCommand();
    EXPECT_TRUE(scrivloom::commandHistory().empty());
    EXPECT_FALSE(delegate->validateMenuItem("repeatLastCommand:").enabled);

    editor.setText(QStringLiteral("one two"));
    editor.select(0, 3);
    const auto command = start(QStringLiteral("ONE"));
    EXPECT_FALSE(delegate->validateMenuItem("repeatLastCommand:").enabled);
    delegate->perform("repeatLastCommand:");
    EXPECT_EQ(command->inputs.size(), 1u);
    command->finish(QStringLiteral("ONE"), true);

    const auto state = delegate->validateMenuItem("repeatLastCommand:");
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.title, QStringLiteral("Repeat Scripted Test Command"));

    editor.select(4, 3);
    command->completesAtOnce = true;
    command->output = QStringLiteral("TWO");
    delegate->perform("repeatLastCommand:");

    ASSERT_EQ(command->inputs.size(), 2u);
    EXPECT_EQ(command->inputs[1], QStringLiteral("two"));
    EXPECT_EQ(delegate->theCommand, command);
    EXPECT_EQ(editor.string(), QStringLiteral("ONE TWO"));
}

TEST_F(CommandRunnerTest, ARepeatReportsItsOutcomeTheWayTheRunItRepeatsDid) {
    // A preview or a shell command succeeds without any output: reporting
    // that as a failure on a repeat would tell the user it did not work.
    const struct {
        const char* name;
        CompletionKind kind;
        bool success;
        bool alerted;
    } rows[] = {
        {"a success without output, status only", CompletionKind::StatusOnly, true, false},
        {"a failure, always quiet", CompletionKind::AlwaysQuiet, false, false},
        {"a failure, always loud", CompletionKind::AlwaysLoud, false, true},
        {"a failure, success only", CompletionKind::SuccessOnly, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor.setText(QStringLiteral("note"));
        const auto command = run(std::nullopt, row.success, row.kind);
        const std::size_t alertsBefore = platform.alerts->shown.size();

        delegate->perform("repeatLastCommand:");

        ASSERT_EQ(command->inputs.size(), 2u);
        EXPECT_EQ(platform.alerts->shown.size() - alertsBefore, row.alerted ? 1u : 0u);
        EXPECT_EQ(scrivloom::commandHistory().back().success, row.success);
        EXPECT_EQ(editor.string(), QStringLiteral("note"));
    }
}

TEST_F(CommandRunnerTest, ACompletionAfterTheDelegateIsGoneDoesNothing) {
    editor.setText(QStringLiteral("note"));
    const auto command = start();
    delegate.reset();

    command->finish(QStringLiteral("late"), true);

    EXPECT_EQ(editor.string(), QStringLiteral("note"));
    EXPECT_TRUE(platform.sounds->played.empty());
}

TEST_F(CommandRunnerTest, AScreenCaptureRunEndsTheCaptureAndStaysQuietOnFailure) {
    delegate->isCapturingScreen = true;
    editor.setText(QStringLiteral("note"));

    run(std::nullopt, false, CompletionKind::ScreenCapture);

    EXPECT_FALSE(delegate->isCapturingScreen);
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_EQ(editor.string(), QStringLiteral("note"));
}

TEST_F(CommandRunnerTest, APromptingCommandAsksOnASheetOfTheEditorWindow) {
    editor.setText(QStringLiteral("keep this\ndrop that\nkeep too"));
    ASSERT_TRUE(delegate->perform("KeepLinesContaining:"));
    platform::Dispatch::drainMain();

    const auto sheets = editor.window()->findChildren<scrivloom::InputSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.front()->windowModality(), Qt::WindowModal);
    sheets.front()->setInput(QStringLiteral("keep"));
    sheets.front()->pressOK();
    platform::MainLoop::runUntil([this] { return !delegate->isRunPending(); });

    EXPECT_EQ(editor.string(), QStringLiteral("keep this\nkeep too"));
}

}  // namespace
