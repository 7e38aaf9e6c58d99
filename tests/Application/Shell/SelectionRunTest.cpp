#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "Application/Editor/Note.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandRunner.h"
#include "tests/Application/Shell/EditorShellTest.h"

namespace {

// The runner on the real editor, whose text view counts every line break as
// one position while the note keeps its "\r\n".
class SelectionRunTest : public shelltest::EditorShellTest {
protected:
    void select(int start, int end) {
        QTextCursor cursor = view().textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        view().setTextCursor(cursor);
    }
};

TEST_F(SelectionRunTest, ASelectionInANoteOfCarriageReturnLineFeedsIsTheRunsInputAndAllItChanges) {
    makeEditor(QStringLiteral("ab\r\ncd\r\nef"));
    scrivloom::NotePane& pane = *editor;
    scrivloom::AppDelegate delegate;
    delegate.frontWindow().setEditorLookup([&]() -> scrivloom::NotePane* { return &pane; });
    // "cd": the second line, after one line break in the view's positions.
    select(3, 5);
    EXPECT_EQ(delegate.runner().inputText(), QStringLiteral("cd"));

    auto command = std::make_shared<shelltest::ScriptedCommand>();
    command->output = QStringLiteral("CD");
    command->success = true;
    delegate.runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);
    platform::Dispatch::drainMain();
    EXPECT_EQ(command->inputs, std::vector<QString>{QStringLiteral("cd")});
    EXPECT_EQ(pane.note().text(), QStringLiteral("ab\r\nCD\r\nef"));
}

TEST_F(SelectionRunTest, AResultArrivingDuringAHistoryPreviewReachesTheNote) {
    const struct {
        const char* name;
        const char16_t* previewed;
    } rows[] = {{"a preview of the same text", u"alpha"}, {"a preview of another text", u"earlier"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform.alerts->shown.clear();
        makeEditor(QStringLiteral("alpha"));
        scrivloom::NotePane& pane = *editor;
        scrivloom::AppDelegate delegate;
        delegate.frontWindow().setEditorLookup([&]() -> scrivloom::NotePane* { return &pane; });
        auto command = std::make_shared<shelltest::ScriptedCommand>();
        command->completesAtOnce = false;
        delegate.runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);

        editor->showTemporaryText({QStringLiteral("Earlier"), QDateTime::currentDateTimeUtc(),
                                   QString::fromUtf16(row.previewed), true, 7});
        command->finish(QStringLiteral("ALPHA"), true);
        platform::Dispatch::drainMain();
        EXPECT_EQ(pane.note().text(), QStringLiteral("ALPHA"));
        EXPECT_TRUE(platform.alerts->shown.empty());
        // Closing the list afterwards keeps the result.
        editor->revertTemporaryText();
        EXPECT_EQ(pane.note().text(), QStringLiteral("ALPHA"));
        view().undo();
        EXPECT_EQ(pane.note().text(), QStringLiteral("alpha"));
    }
}

// The input of a run started during a preview is the preview's text: its
// result belongs to that text, not to the note, which comes back unchanged.
TEST_F(SelectionRunTest, AResultOfARunStartedOnAPreviewLeavesTheNoteAlone) {
    makeEditor(QStringLiteral("alpha\nbeta\n"));
    scrivloom::NotePane& pane = *editor;
    scrivloom::AppDelegate delegate;
    delegate.frontWindow().setEditorLookup([&]() -> scrivloom::NotePane* { return &pane; });
    editor->showTemporaryText(
        {QStringLiteral("Earlier"), QDateTime::currentDateTimeUtc(), QStringLiteral("gamma\n"), true, 7});
    auto command = std::make_shared<shelltest::ScriptedCommand>();
    command->completesAtOnce = false;
    delegate.runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);
    command->finish(QStringLiteral("GAMMA\n"), true);
    platform::Dispatch::drainMain();
    EXPECT_EQ(pane.note().text(), QStringLiteral("alpha\nbeta\n"));
    EXPECT_EQ(platform.alerts->shown.size(), 1u);
}

// A result is highlighted as typing is, by the view following the note's
// document: its links show, and only the lines near the change are
// highlighted again, not every line in view.
TEST_F(SelectionRunTest, AResultIsHighlightedWhereItChangedTheNote) {
    platform::UserDefaults::standard().setBool(true, "linkMode");
    QString note;
    for (int line = 0; line < 40; ++line) {
        note += QStringLiteral("line %1 of the note\n").arg(line);
    }
    makeEditor(note);
    scrivloom::NotePane& pane = *editor;
    scrivloom::AppDelegate delegate;
    delegate.frontWindow().setEditorLookup([&]() -> scrivloom::NotePane* { return &pane; });
    scrivloom::NoteHighlighter& highlighter = view().highlighter();
    const QTextDocument& document = *view().document();
    const auto highlightLines = [&] {
        highlighter.highlight(document.firstBlock(), document.findBlockByNumber(30));
    };
    highlightLines();
    const long long before = highlighter.highlightedLines();

    // "line 20": the first word of line 20 becomes an address.
    const int start = document.findBlockByNumber(20).position();
    select(start, start + 4);
    auto command = std::make_shared<shelltest::ScriptedCommand>();
    command->output = QStringLiteral("https://example.com/20");
    command->success = true;
    delegate.runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);
    platform::Dispatch::drainMain();
    ASSERT_TRUE(pane.note().text().contains(QStringLiteral("https://example.com/20 20 of")));

    highlightLines();
    EXPECT_LE(highlighter.highlightedLines() - before, 1 + 2 * scrivloom::NoteHighlighter::kContextLines);
    const std::vector<scrivloom::LinkSpan>& links = highlighter.links(document.findBlockByNumber(20));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].url, QStringLiteral("https://example.com/20"));
    platform::UserDefaults::standard().removeObject("linkMode");
}

}  // namespace
