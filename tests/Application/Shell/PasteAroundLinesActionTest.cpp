/*
 * Tests the actions that paste the pasteboard's text at the end or the start of each line, run
 * through the shell fixture's delegate. The text goes onto every line of the note, or only onto
 * the lines a selection touches, and the run is added to the command history under the action's
 * name with the new text. With nothing on the pasteboard, the note, the history and the runner's
 * last command are left as they were.
 */
#include <gtest/gtest.h>

#include "Application/Commands/Command.h"
#include "Application/Commands/CommandHistory.h"
#include "tests/Application/Shell/ShellFixture.h"

namespace {

using shelltest::ShellFixture;

using PasteAroundLinesAction = ShellFixture;

TEST_F(PasteAroundLinesAction, PastesAfterEveryLineAsARunOfItsOwn) {
    platform.pasteboard->setString(QStringLiteral("x"));
    editor.setText(QStringLiteral("a\nb"));
    // This run leaves its own entry at index 1, so the paste must add a third entry rather than
    // replace it. The text is set again because this run changed the note.
    run(QStringLiteral("earlier output"), true);
    editor.setText(QStringLiteral("a\nb"));

    ASSERT_TRUE(delegate->perform("PasteAfterEachLine:"));

    EXPECT_EQ(editor.string(), QStringLiteral("ax\nbx"));
    const auto& history = scrivloom::commandHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1].text, QStringLiteral("earlier output")) << "the earlier run's entry is kept";
    EXPECT_EQ(history[2].name, QStringLiteral("Paste After Each Line"));
    EXPECT_EQ(history[2].text, QStringLiteral("ax\nbx"));
}

TEST_F(PasteAroundLinesAction, PastesBeforeTheLinesOfTheSelectionOnly) {
    platform.pasteboard->setString(QStringLiteral("- "));
    editor.setText(QStringLiteral("keep\none\ntwo"));
    // Offset 5 is the "o" of "one". The expected text shows the selection reaching into the "two"
    // line, so both lines get the prefix and "keep" does not.
    editor.select(5, 7);

    ASSERT_TRUE(delegate->perform("PasteBeforeEachLine:"));

    EXPECT_EQ(editor.string(), QStringLiteral("keep\n- one\n- two"));
}

TEST_F(PasteAroundLinesAction, AnEmptyClipboardDoesNothing) {
    platform.pasteboard->clearContents();
    editor.setText(QStringLiteral("a\nb"));

    ASSERT_TRUE(delegate->perform("PasteAfterEachLine:"));

    EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));
    EXPECT_TRUE(scrivloom::commandHistory().empty());
    EXPECT_EQ(delegate->runner().lastCommand(), nullptr);
}

}  // namespace
