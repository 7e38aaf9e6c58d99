/*
 * Exercises the command runner that the shell fixture's delegate owns: how a run picks its input,
 * locks the editor and raises the global spinner while it is pending, writes its output back into
 * the note and records a history entry. Most tests start a scripted command that does not complete
 * on its own, check the state mid-run, and then call finish on the command to drive the
 * completion. Other tests cover overlapping and refused second runs, edits made during a run,
 * repeats, menu validation while busy, a delegate destroyed before completion, screen capture and
 * a prompting sheet. Some table-driven tests call support::resetCommandState between rows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Application/Commands/Command.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/GlobalSpinner.h"
#include "Application/Pipelines/ScriptManager.h"
#include "Application/Pipelines/VisualEditorWindowController.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/InputSheet.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/Application/Shell/WaitingCaptureProgram.h"
#include "tests/support/SchemeHandler.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::CompletionKind;
using scrivloom::GlobalSpinner;
using shelltest::ScriptedCommand;
using shelltest::ShellFixture;

class CommandRunnerTest : public ShellFixture {
protected:
    // Because completesAtOnce is false, the run stays pending until the test calls finish on the
    // returned command. An output given here is preset for that finish, and the run uses
    // SuccessOnly completion.
    std::shared_ptr<ScriptedCommand> start(std::optional<QString> output = std::nullopt) {
        auto command = std::make_shared<ScriptedCommand>();
        command->completesAtOnce = false;
        command->output = std::move(output);
        delegate->runner().runCommand(command, CompletionKind::SuccessOnly);
        return command;
    }
};

// Order of preference, worked through: an outside request's text wins. Otherwise select(6, 4) on
// "alpha beta" yields "beta". A zero-length selection at 3 falls back to the whole note. With no
// editor the input is an empty QString.
TEST_F(CommandRunnerTest, InputIsTheOutsideTextThenTheSelectionThenTheWholeNote) {
    editor.setText(QStringLiteral("alpha beta"));
    editor.select(6, 4);
    const auto outside = scrivloom::RunRequest::forOutsideText({}, QStringLiteral("from outside"), true);
    EXPECT_EQ(delegate->runner().inputText(outside), QStringLiteral("from outside"));
    EXPECT_EQ(delegate->runner().inputText(), QStringLiteral("beta"));
    editor.select(3, 0);
    EXPECT_EQ(delegate->runner().inputText(), QStringLiteral("alpha beta"));
    hasEditor = false;
    EXPECT_EQ(delegate->runner().inputText(), QString());
}

// start leaves the run pending, so the editor is locked and the spinner count is 1 until finish.
// Finishing with "a\nb" then writes that text into the note and releases both.
TEST_F(CommandRunnerTest, TheEditorIsReadOnlyAndTheSpinnerBusyWhileARunIsUnderWay) {
    editor.setText(QStringLiteral("b\na"));
    const auto command = start();

    EXPECT_FALSE(editor.isEditable());
    EXPECT_EQ(GlobalSpinner::busyCount(), 1);
    EXPECT_TRUE(delegate->runner().isRunPending());
    EXPECT_EQ(delegate->runner().lastCommand(), command);

    command->finish(QStringLiteral("a\nb"), true);

    EXPECT_TRUE(editor.isEditable());
    EXPECT_EQ(GlobalSpinner::busyCount(), 0);
    EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));
}

// The slow run starts first but ends after quick, which the fixture's run completes at once. Each
// output still lands in its own run's entry, so the entries follow start order (slow at 1, quick
// at 2) rather than finish order.
TEST_F(CommandRunnerTest, OverlappingRunsEachCompleteTheirOwnHistoryEntry) {
    platform::UserDefaults::standard().setInteger(1, "defaultAction");
    editor.setText(QStringLiteral("note"));
    const auto slow = start();
    slow->title = QStringLiteral("Slow");
    const auto quick = run(QStringLiteral("quick output"), true);

    // Quick has already completed, yet the editor stays read-only while any run is pending.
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

// The note is replaced while the run is pending. The finish must not overwrite it: one alert is
// shown instead, the output is still recorded as the latest history entry, and no sound plays.
TEST_F(CommandRunnerTest, ARunWhoseNoteWasEditedMeanwhileLeavesTheEditAlone) {
    editor.setText(QStringLiteral("b\na"));
    const auto command = start();
    editor.setText(QStringLiteral("typed meanwhile"));

    command->finish(QStringLiteral("a\nb"), true);

    EXPECT_EQ(editor.string(), QStringLiteral("typed meanwhile"));
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    EXPECT_EQ(platform.alerts->shown[0].alert.messageText,
              QStringLiteral("The note changed while the command ran."));
    EXPECT_TRUE(platform.alerts->shown[0].alert.informativeText.contains(QStringLiteral("Command History")));
    EXPECT_EQ(scrivloom::commandHistory().back().text, QStringLiteral("a\nb"))
        << "the output is kept for Restore";
    EXPECT_TRUE(platform.sounds->played.empty());
}

// A long note costs a copy each time it is taken out of the editor, on the
// main thread: a run takes the text the note keeps, and its result goes in
// by what changed from it. A copy that is not the note's text any more would
// put the changed span in the wrong place.
TEST_F(CommandRunnerTest, ARunTakesTheNoteOutOfTheEditorOnce) {
    // action is written to the defaultAction setting. Going by these rows, 0 replaces, 2 appends
    // after a line break and 3 prepends. With note "abc\ndef" and output "ABC\ndef", appending
    // gives "abc\ndef\nABC\ndef", and replacing the 3-unit selection "abc" gives "ABC\ndef\ndef".
    const struct {
        const char* name;
        qsizetype selectionLength;
        int action;
        const char16_t* noteAfter;
    } rows[] = {
        {"whole note replaced", 0, 0, u"ABC\ndef"},
        {"whole note appended to", 0, 2, u"abc\ndef\nABC\ndef"},
        {"whole note prepended to", 0, 3, u"ABC\ndef\nabc\ndef"},
        {"selection replaced", 3, 0, u"ABC\ndef\ndef"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        support::resetCommandState();
        platform::UserDefaults::standard().setInteger(row.action, "defaultAction");
        editor.setText(QStringLiteral("abc\ndef"));
        editor.select(0, row.selectionLength);
        const auto command = start();
        // Only when nothing is selected is the input the whole note, so only then can it share
        // storage with the note's text.
        if (row.selectionLength == 0) {
            EXPECT_TRUE(command->text.isSharedWith(editor.note().text()))
                << "the run's input is the note's own text, not a second copy";
        }
        command->finish(QStringLiteral("ABC\ndef"), true);
        EXPECT_EQ(editor.string(), QString::fromUtf16(row.noteAfter));
        // The history records the resulting note rather than the bare output, so the append and
        // prepend rows record the combined text.
        EXPECT_EQ(scrivloom::commandHistory().back().text, QString::fromUtf16(row.noteAfter));
    }
}

// The run counters of every command that has run, from the settings.
std::map<std::string, std::int64_t> runCounters() {
    // Collects every settings key beginning "command_run_" with its integer value. Comparing two
    // snapshots shows whether any command was counted as run in between.
    std::map<std::string, std::int64_t> counters;
    auto& defaults = platform::UserDefaults::standard();
    for (const auto& [key, value] : defaults.dictionaryRepresentation()) {
        if (key.starts_with("command_run_")) {
            counters[key] = defaults.integerForKey(key);
        }
    }
    return counters;
}

// A run's output belongs to the note it started from, so a second command
// started meanwhile, however it is started, must wait for the first to end.
TEST_F(CommandRunnerTest, NoSecondRunStartsWhileOneIsUnderWayAndItsItemsAreGreyed) {
    // A one-line JS script on disk serves the Scripts menu rows. The screen-capture access below
    // counts each capture it makes, so the test can prove that none was started.
    support::TempDir folder;
    support::writeFile(folder / "shout.js", "function pre(t) { return t.toUpperCase(); }");
    const scrivloom::ScriptManager::JSScript shout{folder / "shout.js"};
    int capturesMade = 0;
    scrivloom::ScreenCaptureAccess access;
    access.preflight = [] { return true; };
    access.makeCapture = [&capturesMade] {
        ++capturesMade;
        return std::make_shared<ScriptedCommand>();
    };
    delegate->screenCapture().setAccess(access);
    scrivloom::CommandItem uppercase;
    uppercase.name = QStringLiteral("Transform to Uppercase");
    uppercase.selector = "Uppercase:";
    // Each row is one way of starting a second run. Rows whose selector is nullptr have no menu
    // item to check for greying.
    struct Row {
        const char* name;
        // The menu item of the way in, if it has one.
        const char* selector;
        std::function<void()> startSecond;
    };
    const Row rows[] = {
        {"a command menu item", "ReverseLines:", [this] { delegate->perform("ReverseLines:"); }},
        {"a shell command", "RunShellCommand:", [this] { delegate->perform("RunShellCommand:"); }},
        {"Paste After Each Line",
         "PasteAfterEachLine:", [this] { delegate->perform("PasteAfterEachLine:"); }},
        {"Repeat", "repeatLastCommand:", [this] { delegate->perform("repeatLastCommand:"); }},
        {"a third-party service",
         "RunThirdPartyService:", [this] { delegate->perform("RunThirdPartyService:"); }},
        {"Capture Text From Screen", "OCRScreen:", [this] { delegate->perform("OCRScreen:"); }},
        {"a palette pick", "Uppercase:",
         [this, &uppercase] {
             // Opens the palette, closes it, and then delivers the pick as if the person had
             // chosen Uppercase.
             delegate->palette().quickCommand(false);
             scrivloom::CommandPickerWindowController& palette =
                 delegate->palette().commandPickerWindowController();
             palette.close();
             palette.didSelectCommand(uppercase);
         }},
        {"an outside request's pick", nullptr,
         [this, &uppercase] {
             delegate->outsideRequests().performPickedCommand(uppercase, QStringLiteral("from outside"));
         }},
        {"the pipeline editor's Run", nullptr,
         [this] { delegate->windows().visualEditorWindowController().runPipeline(); }},
        {"a script of the Scripts menu",
         "runScript:", [this, &shout] { delegate->scripts().runScript(shout); }},
        {"Repeat Last Script", "repeatLastScript:", [this] { delegate->perform("repeatLastScript:"); }},
    };
    // Repeat Last Script has a script to repeat once one has run.
    editor.setText(QStringLiteral("earlier"));
    // Runs the script fully, pumping the main loop for at most 30 seconds until nothing is
    // pending, then drains the main queue so that lastScript is set before the rows use it.
    delegate->scripts().runScript(shout);
    ASSERT_TRUE(platform::MainLoop::runUntil([this] { return !delegate->runner().isRunPending(); }, 30.0));
    platform::Dispatch::drainMain();
    ASSERT_EQ(delegate->scripts().lastScript(), shout);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        support::resetCommandState();
        editor.setText(QStringLiteral("b\na"));
        // The clipboard holds "clip" so that a second start which wrongly touched it would show up
        // in the check below.
        platform.pasteboard->setString(QStringLiteral("clip"));
        const auto first = start();
        // Snapshots of the counters and history size taken while the first run is pending; the
        // refused start must leave both unchanged.
        const auto counters = runCounters();
        const auto historySize = scrivloom::commandHistory().size();
        if (row.selector != nullptr) {
            EXPECT_FALSE(delegate->validateMenuItem(row.selector).enabled);
        }

        row.startSecond();
        // Lets any work the second start queued on the main queue run before the checks.
        platform::Dispatch::drainMain();

        // None of the second run's effects may appear: no counter, entry, edit, clipboard change,
        // outside run, capture or alert, and the first command is still the runner's last.
        EXPECT_EQ(runCounters(), counters);
        EXPECT_EQ(scrivloom::commandHistory().size(), historySize);
        EXPECT_EQ(delegate->runner().lastCommand(), first);
        EXPECT_TRUE(delegate->runner().isRunPending());
        EXPECT_EQ(editor.string(), QStringLiteral("b\na"));
        EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("clip"));
        EXPECT_FALSE(delegate->runner().isOutsideRunUnderWay());
        EXPECT_FALSE(delegate->screenCapture().isCapturingScreen());
        EXPECT_EQ(capturesMade, 0);
        EXPECT_TRUE(platform.alerts->shown.empty());

        // Once the first run ends, its own output applies and the row's item is enabled again.
        first->finish(QStringLiteral("a\nb"), true);
        EXPECT_FALSE(delegate->runner().isRunPending());
        EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));
        EXPECT_EQ(scrivloom::commandHistory().back().text, QStringLiteral("a\nb"));
        if (row.selector != nullptr) {
            EXPECT_TRUE(delegate->validateMenuItem(row.selector).enabled);
        }
    }
    // Refused starts are silent across every row.
    EXPECT_TRUE(platform.alerts->shown.empty());
}

// The command menus are made from the action table: every command item of it
// that can work on this machine is greyed while a run is under way, and only
// then. Stream to Marked.app only turns streaming on or off.
TEST_F(CommandRunnerTest, EveryCommandMenuItemIsGreyedWhileARunIsUnderWay) {
    const support::SchemeHandler previewer("x-marked");
    const auto expectEnabled = [this](bool pending) {
        for (const scrivloom::Action& action : scrivloom::actionTable()) {
            const scrivloom::MenuItemState state = delegate->validateMenuItem(action.selector);
            // An item counts as unavailable on this machine when its validated tooltip is
            // non-empty; such items stay disabled whether or not a run is pending.
            const bool missingHere = !state.toolTip.value_or(QString()).isEmpty();
            if (action.menu) {
                // Rule checked for each menu action: enabled exactly when available here and
                // either no run is pending or the action is StreamToMarked:.
                EXPECT_EQ(state.enabled, !missingHere && (!pending || action.selector == "StreamToMarked:"))
                    << action.selector;
            }
        }
        // The palette stays available even while a run is pending.
        EXPECT_TRUE(delegate->validateMenuItem("quickCommand:").enabled) << "the palette opens";
    };
    editor.setText(QStringLiteral("note"));
    const auto first = start();
    expectEnabled(true);
    first->finish(QStringLiteral("NOTE"), true);
    expectEnabled(false);
}

// The early command ends before reaching willRun and fails quietly. It must not release the
// spinner or the editor held by the pending run, add a history entry, or fill the pending run's
// entry, which still has no text.
TEST_F(CommandRunnerTest, ARunThatEndsBeforeItsStartLeavesOtherRunsAlone) {
    editor.setText(QStringLiteral("note"));
    const auto pending = start();
    const auto historyBefore = scrivloom::commandHistory().size();

    auto early = std::make_shared<ScriptedCommand>();
    early->reachesWillRun = false;
    early->success = false;
    delegate->runner().runCommand(early, CompletionKind::SuccessOnlyQuietFailure);

    EXPECT_EQ(GlobalSpinner::busyCount(), 1);
    EXPECT_FALSE(editor.isEditable());
    ASSERT_EQ(scrivloom::commandHistory().size(), historyBefore);
    EXPECT_EQ(scrivloom::commandHistory().back().entryID, *pending->startedEntryID);
    EXPECT_EQ(scrivloom::commandHistory().back().text, std::nullopt);
}

TEST_F(CommandRunnerTest, RepeatRunsTheSameObjectOnFreshInputAndWaitsForTheRunBefore) {
    // With no command run yet, Repeat does nothing: history stays empty and the item is disabled.
    delegate->runner().repeatLastCommand();
    EXPECT_TRUE(scrivloom::commandHistory().empty());
    EXPECT_FALSE(delegate->validateMenuItem("repeatLastCommand:").enabled);

    editor.setText(QStringLiteral("one two"));
    editor.select(0, 3);
    const auto command = start(QStringLiteral("ONE"));
    // While the run is pending, Repeat is disabled, and performing it anyway gives the command no
    // second input.
    EXPECT_FALSE(delegate->validateMenuItem("repeatLastCommand:").enabled);
    delegate->perform("repeatLastCommand:");
    EXPECT_EQ(command->inputs.size(), 1u);
    command->finish(QStringLiteral("ONE"), true);

    const auto state = delegate->validateMenuItem("repeatLastCommand:");
    EXPECT_TRUE(state.enabled);
    // The enabled item's title is built from the last command's title.
    EXPECT_EQ(state.title, QStringLiteral("Repeat Scripted Test Command"));

    // Selects "two" (position 4, length 3) and makes the same object complete at once with "TWO";
    // the repeat feeds it the fresh selection and replaces it, giving "ONE TWO".
    editor.select(4, 3);
    command->completesAtOnce = true;
    command->output = QStringLiteral("TWO");
    delegate->perform("repeatLastCommand:");

    ASSERT_EQ(command->inputs.size(), 2u);
    EXPECT_EQ(command->inputs[1], QStringLiteral("two"));
    EXPECT_EQ(delegate->runner().lastCommand(), command);
    EXPECT_EQ(editor.string(), QStringLiteral("ONE TWO"));
}

TEST_F(CommandRunnerTest, ARepeatReportsItsOutcomeTheWayTheRunItRepeatsDid) {
    // A preview or a shell command succeeds without any output: reporting
    // that as a failure on a repeat would tell the user it did not work.
    const struct {
        // One row per completion kind, with the outcome the first run had and what its repeat must
        // then do.
        const char* name;
        CompletionKind kind;
        bool success;
        bool alerted;
        // No output: only a quiet run counts as done.
        bool counted;
    } rows[] = {
        {"a success without output, status only", CompletionKind::StatusOnly, true, false, true},
        {"a failure, always quiet", CompletionKind::AlwaysQuiet, false, false, true},
        {"a failure, always loud", CompletionKind::AlwaysLoud, false, true, false},
        {"a failure, success only", CompletionKind::SuccessOnly, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor.setText(QStringLiteral("note"));
        // The fixture's run completes at once with no output, so the note is never changed.
        const auto command = run(std::nullopt, row.success, row.kind);
        const std::size_t alertsBefore = platform.alerts->shown.size();

        delegate->perform("repeatLastCommand:");

        // A second input shows that the repeat actually ran the command.
        ASSERT_EQ(command->inputs.size(), 2u);
        // The repeat alerts, and records success, exactly as the row's kind dictates for the
        // original outcome; for example, a quiet failure counts as done, while a loud failure
        // alerts and does not count.
        EXPECT_EQ(platform.alerts->shown.size() - alertsBefore, row.alerted ? 1u : 0u);
        EXPECT_EQ(scrivloom::commandHistory().back().success, row.counted);
        EXPECT_EQ(editor.string(), QStringLiteral("note"));
    }
}

// The delegate is destroyed while the run is pending; the late finish must neither edit the note
// nor play a sound.
TEST_F(CommandRunnerTest, ACompletionAfterTheDelegateIsGoneDoesNothing) {
    editor.setText(QStringLiteral("note"));
    const auto command = start();
    delegate.reset();

    command->finish(QStringLiteral("late"), true);

    EXPECT_EQ(editor.string(), QStringLiteral("note"));
    EXPECT_TRUE(platform.sounds->played.empty());
}

TEST_F(CommandRunnerTest, AScreenCaptureRunEndsTheCaptureAndStaysQuietOnFailure) {
    // OCRScreen starts a capture that waits until endCapture ends it. Ending it must clear the
    // capturing flag without an alert and leave the note untouched.
    shelltest::WaitingCaptureProgram capture(delegate->screenCapture());
    editor.setText(QStringLiteral("note"));
    ASSERT_TRUE(delegate->perform("OCRScreen:"));
    ASSERT_TRUE(delegate->screenCapture().isCapturingScreen());

    ASSERT_TRUE(capture.endCapture());

    EXPECT_FALSE(delegate->screenCapture().isCapturingScreen());
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_EQ(editor.string(), QStringLiteral("note"));
}

// KeepLinesContaining: asks for input first. Draining the main queue lets its sheet appear on the
// editor's window.
TEST_F(CommandRunnerTest, APromptingCommandAsksOnASheetOfTheEditorWindow) {
    editor.setText(QStringLiteral("keep this\ndrop that\nkeep too"));
    ASSERT_TRUE(delegate->perform("KeepLinesContaining:"));
    platform::Dispatch::drainMain();

    const auto sheets = editor.hostWindow()->findChildren<scrivloom::InputSheet*>();
    // Exactly one window-modal sheet is shown. Entering "keep" and pressing OK runs the command,
    // and the lines without "keep" are dropped once no run is pending.
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.front()->windowModality(), Qt::WindowModal);
    sheets.front()->setInput(QStringLiteral("keep"));
    sheets.front()->pressOK();
    platform::MainLoop::runUntil([this] { return !delegate->runner().isRunPending(); });

    EXPECT_EQ(editor.string(), QStringLiteral("keep this\nkeep too"));
}

}  // namespace
