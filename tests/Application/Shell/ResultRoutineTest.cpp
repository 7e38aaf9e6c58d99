/*
 * Runs one table row per case through the shell fixture's command run and checks where the outcome
 * lands. Each row sets the note, its selection, the defaultAction setting, the command's output,
 * success flag and CompletionKind, whether the run works on outside clipboard text, and whether
 * sounds are off. It then states the expected note, pasteboard, number of Frog sounds, alert and
 * its placement, and second history entry. After the run, the test also checks that the runner,
 * clipboard request, editor and global spinner are back at rest.
 */
#include <gtest/gtest.h>

#include "Application/Commands/Command.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/GlobalSpinner.h"
#include "tests/Application/Shell/ShellFixture.h"

namespace {

using scrivloom::CompletionKind;
using shelltest::ShellFixture;

// The informative text expected for an editor run's loud failure. An outside loud failure is
// expected to show only its first sentence.
const char* const kEditorFailure = "Something went wrong.\n\nYour text has not been modified.";

struct ResultCase {
    const char* label;
    // The note, and the selection the run starts from (length 0: none).
    const char* note;
    // Start and length count the note's characters: 4 and 3 in "one two three" select "two".
    qsizetype selectionStart;
    qsizetype selectionLength;
    // "defaultAction": -1 leaves it unset.
    int defaultAction;
    // nullopt means the command gives no output at all.
    std::optional<const char*> output;
    bool success;
    CompletionKind kind;
    // Set when the run works on clipboard text from an outside request rather than on the note.
    bool outside;
    bool soundsDisabled;
    // Expected.
    const char* noteAfter;
    std::optional<const char*> pasteboard;
    int frogs;
    std::optional<const char*> alertText;
    // True when the alert is expected as a sheet on the editor's window, false when it is a modal
    // alert.
    bool alertAsSheet;
    // The text the run's history entry should hold, or nullopt when it holds none.
    std::optional<const char*> historyText;
    bool historySuccess;
};

// Lets gtest print a failing row by its label instead of its raw bytes.
void PrintTo(const ResultCase& c, std::ostream* out) {
    *out << c.label;
}

// clang-format off
const ResultCase kCases[] = {
    {"selection replaced", "one two three", 4, 3, 0, "TWO", true, CompletionKind::SuccessOnly, false, false,
     "one TWO three", std::nullopt, 1, std::nullopt, false, "one TWO three", true},
    {"unset action replaces", "one two three", 4, 3, -1, "TWO", true, CompletionKind::SuccessOnly, false, false,
     "one TWO three", std::nullopt, 1, std::nullopt, false, "one TWO three", true},
    {"whole note replaced", "b\na", 0, 0, 0, "a\nb", true, CompletionKind::SuccessOnly, false, false,
     "a\nb", std::nullopt, 1, std::nullopt, false, "a\nb", true},
    {"selection copied", "one two three", 4, 3, 1, "TWO", true, CompletionKind::SuccessOnly, false, false,
     "one two three", "TWO", 1, std::nullopt, false, "TWO", true},
    {"whole note copied", "abc", 0, 0, 1, "ABC", true, CompletionKind::SuccessOnly, false, false,
     "abc", "ABC", 1, std::nullopt, false, "ABC", true},
    {"inserted after the selection without separator", "one two three", 4, 3, 2, "TWO", true,
     CompletionKind::SuccessOnly, false, false, "one twoTWO three", std::nullopt, 1, std::nullopt, false, "one twoTWO three",
     true},
    {"inserted before the selection without separator", "one two three", 4, 3, 3, "TWO", true,
     CompletionKind::SuccessOnly, false, false, "one TWOtwo three", std::nullopt, 1, std::nullopt, false, "one TWOtwo three",
     true},
    {"appended to the whole note after a line feed", "abc", 0, 0, 2, "ABC", true, CompletionKind::SuccessOnly,
     false, false, "abc\nABC", std::nullopt, 1, std::nullopt, false, "abc\nABC", true},
    {"prepended to the whole note before a line feed", "abc", 0, 0, 3, "ABC", true, CompletionKind::SuccessOnly,
     false, false, "ABC\nabc", std::nullopt, 1, std::nullopt, false, "ABC\nabc", true},
    {"any other action leaves the whole note and plays no sound", "abc", 0, 0, 7, "ABC", true,
     CompletionKind::SuccessOnly, false, false, "abc", std::nullopt, 0, std::nullopt, false, "ABC", true},
    {"any other action leaves the selection and plays no sound", "one two three", 4, 3, -2, "TWO", true,
     CompletionKind::SuccessOnly, false, false, "one two three", std::nullopt, 0, std::nullopt, false, "TWO",
     true},
    {"sound effects off", "abc", 0, 0, 0, "ABC", true, CompletionKind::SuccessOnly, false, true,
     "ABC", std::nullopt, 0, std::nullopt, false, "ABC", true},
    {"loud failure keeps the note and says so on the window", "b\na", 0, 0, 0, std::nullopt, false,
     CompletionKind::SuccessOnly, false, false, "b\na", std::nullopt, 0, kEditorFailure, true, std::nullopt, false},
    {"quiet failure says nothing and counts as a success", "  a  ", 0, 0, 0, std::nullopt, false,
     CompletionKind::SuccessOnlyQuietFailure, false, false, "  a  ", std::nullopt, 0, std::nullopt, false,
     std::nullopt, true},
    {"failure text is shown, never applied", "text", 0, 0, 0, "No addresses found.", false,
     CompletionKind::SuccessDecides, false, false, "text", std::nullopt, 0, "No addresses found.", true,
     std::nullopt, false},
    {"quiet command's failure text is still shown", "text", 0, 0, 1, "The key is missing.", false,
     CompletionKind::AlwaysQuiet, false, false, "text", std::nullopt, 0, "The key is missing.", true,
     std::nullopt, true},
    {"success without output, loud, is not a success", "text", 0, 0, 0, std::nullopt, true,
     CompletionKind::SuccessOnly, false, false, "text", std::nullopt, 0, kEditorFailure, true, std::nullopt,
     false},
    {"success without output, quiet", "text", 0, 0, 0, std::nullopt, true, CompletionKind::AlwaysQuiet, false, false,
     "text", std::nullopt, 0, std::nullopt, false, std::nullopt, true},
    {"outside output goes to the pasteboard with a sound even when sounds are off", "note", 0, 0, 0, "OUT", true,
     CompletionKind::SuccessOnly, true, true, "note", "OUT", 1, std::nullopt, false, std::nullopt, false},
    {"outside loud failure alerts modally and still sounds", "note", 0, 0, 0, std::nullopt, false,
     CompletionKind::SuccessOnly, true, false, "note", "outside text", 1, "Something went wrong.", false,
     std::nullopt, false},
    {"outside quiet failure only sounds", "note", 0, 0, 0, std::nullopt, false,
     CompletionKind::SuccessOnlyQuietFailure, true, false, "note", "outside text", 1, std::nullopt, false,
     std::nullopt, false},
    {"outside failure text is shown, the pasteboard kept", "note", 0, 0, 0, "Bad input.", false,
     CompletionKind::AlwaysLoud, true, false, "note", "outside text", 1, "Bad input.", false, std::nullopt, false},
};
// clang-format on

class ResultRoutineTest : public ShellFixture, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultRoutineTest, AppliesTheOutcomeWhereTheSettingsSay) {
    const ResultCase& c = GetParam();
    editor.setText(QString::fromUtf8(c.note));
    editor.select(c.selectionStart, c.selectionLength);
    // The rows show how each value behaves. 0 replaces the selection or the whole note. 1 copies
    // the output to the pasteboard. 2 inserts after the selection, or appends after a line feed. 3
    // inserts before the selection, or prepends before a line feed. Other values, such as 7 or -2,
    // leave the note unchanged and play no sound, and an unset value behaves like 0. For example,
    // output "ABC" with action 2 on "abc" gives "abc\nABC".
    if (c.defaultAction != -1) {
        platform::UserDefaults::standard().setInteger(c.defaultAction, "defaultAction");
    }
    // Written on every row, so a value left by an earlier row cannot carry over.
    platform::UserDefaults::standard().setBool(c.soundsDisabled, "disableSoundEffects");
    if (c.outside) {
        // The clipboard transform on copied text, the command standing for the
        // palette pick that runs on it.
        platform.pasteboard->setString(QStringLiteral("outside text"));
        // Starts an outside clipboard run on "outside text". The assert makes sure the request is
        // under way before the command runs for it.
        delegate->outsideRequests().quickClipboardAction();
        ASSERT_TRUE(delegate->outsideRequests().isProccessingClipboard());
    }

    // An outside row passes a request for the outside text, so its output is expected on the
    // pasteboard and never in the note.
    const auto command =
        run(c.output ? std::optional<QString>(QString::fromUtf8(*c.output)) : std::nullopt, c.success, c.kind,
            c.outside ? scrivloom::RunRequest::forOutsideText({}, QStringLiteral("outside text"), true)
                      : scrivloom::RunRequest{});

    EXPECT_EQ(editor.string(), QString::fromUtf8(c.noteAfter));
    EXPECT_EQ(platform.pasteboard->string(),
              c.pasteboard ? std::optional<QString>(QString::fromUtf8(*c.pasteboard)) : std::nullopt);
    // Outside rows expect one sound even when sound effects are off, as the "outside output" row
    // shows.
    EXPECT_EQ(platform.sounds->played.size(), static_cast<std::size_t>(c.frogs));
    for (const QString& sound : platform.sounds->played) {
        EXPECT_EQ(sound, QStringLiteral("Frog"));
    }
    if (c.alertText) {
        ASSERT_EQ(platform.alerts->shown.size(), 1u);
        const auto& shown = platform.alerts->shown.front();
        // Every alert's headline is the same; only the informative text differs from row to row.
        EXPECT_EQ(shown.alert.messageText, QStringLiteral("Oh, no!"));
        EXPECT_EQ(shown.alert.informativeText, QString::fromUtf8(*c.alertText));
        EXPECT_EQ(shown.asSheet, c.alertAsSheet);
        if (c.alertAsSheet) {
            EXPECT_EQ(shown.window, editor.hostWindow());
        }
    } else {
        EXPECT_TRUE(platform.alerts->shown.empty());
    }
    const auto& history = scrivloom::commandHistory();
    // Exactly two entries are expected. The first holds the text the run started from, and the
    // second holds the run's outcome.
    ASSERT_EQ(history.size(), 2u);
    // An editor run's entries hold the whole note, before and after, also
    // when the run only got a selection of it.
    EXPECT_EQ(history[0].text, c.outside ? QStringLiteral("outside text") : QString::fromUtf8(c.note));
    EXPECT_EQ(history[1].name, command->title);
    EXPECT_EQ(history[1].text,
              c.historyText ? std::optional<QString>(QString::fromUtf8(*c.historyText)) : std::nullopt);
    // A quiet failure counts as a success here, while a loud success without output does not.
    EXPECT_EQ(history[1].success, c.historySuccess);
    EXPECT_FALSE(delegate->runner().isOutsideRunUnderWay());
    // Only outside rows can fail this check: their clipboard request must have ended once the run
    // is done.
    EXPECT_FALSE(delegate->outsideRequests().isProccessingClipboard() && c.outside);
    // Afterward the editor must be editable again and no spinner left busy, on failures as well as
    // successes.
    EXPECT_TRUE(editor.isEditable());
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 0);
}

// With no name generator, the instances are numbered; PrintTo supplies their labels in failure
// output.
INSTANTIATE_TEST_SUITE_P(Cases, ResultRoutineTest, ::testing::ValuesIn(kCases));

}  // namespace
