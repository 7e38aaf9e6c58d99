/*
 * Checks the text transformations behind the Markdown menu commands in two ways: as plain
 * functions against tables of input and exact output, and as commands run through the command
 * runner. Commands come either from a directly constructed type or from an action-table row by
 * name. Before each test the fixture resets the shared command state. Every run sets the command's
 * text, runs it, and expects its completion exactly once. Each result carries a success flag and
 * optional text, and the history test shows a run adds one entry after "The Beginning".
 */
#include <gtest/gtest.h>

#include "Application/Commands/CommandHistory.h"
#include "Application/Markdown/MarkdownCommands.h"
#include "Application/Shell/ActionTable.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"

namespace scrivloom {
namespace {

// One table row: the text handed to the transform and the exact text it must return.
struct Case {
    QString input;
    QString expected;
};

// Compares through std::string so that gtest prints readable text on a mismatch, and streams the
// input so a failing row names itself.
void expectTable(QString (*transform)(const QString&), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(transform(c.input).toStdString(), c.expected.toStdString()) << c.input.toStdString();
    }
}

// The rows show that "\r\n" counts as one break while "\n\n" counts as two. A lone "\r", U+2028,
// U+2029 and U+0085 each become one break. A combining accent stays attached before the break, and
// empty input stays empty.
TEST(NewlinesToBreaks, EachLineBreakCharacterBecomesOneBreakTag) {
    expectTable(newlinesToBreaks, {
                                      {"a\r\nb", "a<br>b"},
                                      {"a\n\nb", "a<br><br>b"},
                                      {"a\rb\u2028c\u2029d\u0085e", "a<br>b<br>c<br>d<br>e"},
                                      {"\n", "<br>"},
                                      {"", ""},
                                      {"e\u0301\n", "e\u0301<br>"},
                                  });
}

// Matching is case-sensitive and exact: only "<br>", "<br/>" and "<br />" with a single space
// change, so "<BR>", "<Br/>" and "<br  />" survive untouched.
TEST(BreaksToNewlines, OnlyTheThreeLowerCaseSpellingsBecomeLineFeeds) {
    expectTable(breaksToNewlines, {
                                      {"a<br>b<br/>c<br />d", "a\nb\nc\nd"},
                                      {"a<BR>b<Br/>c<br  />", "a<BR>b<Br/>c<br  />"},
                                  });
}

// Trace: "one\ntwo\n" splits into "one", "two" and "", giving three items, each followed by "\n".
// In "a\r\nb" the "\r" and "\n" each end a piece, so an empty item sits between a and b. Empty
// input still yields one empty item.
TEST(LinesToHTMLList, EveryPieceBetweenNewlineCharactersIsAnItem) {
    expectTable(linesToHTMLList, {
                                     {"one\ntwo\n", "<li>one</li>\n<li>two</li>\n<li></li>\n"},
                                     {"a\r\nb", "<li>a</li>\n<li></li>\n<li>b</li>\n"},
                                     {"", "<li></li>\n"},
                                 });
}

// Only U+201C/U+201D and U+2018/U+2019 change, whatever their position. The low mark U+201E,
// guillemets and the prime stay.
TEST(StraightenQuotes, CurlyQuotesStraightenOtherQuotationMarksStay) {
    expectTable(straightenQuotes, {
                                      {"\u201CHi\u201D, \u2018you\u2019", "\"Hi\", 'you'"},
                                      {"\u201Elow\u201C \u00ABguillemets\u00BB \u2032prime",
                                       "\u201Elow\" \u00ABguillemets\u00BB \u2032prime"},
                                  });
}

class MarkdownCommandsTest : public ::testing::Test {
protected:
    // Each test starts from a fresh command state, so the history test below can count exact
    // entries.
    void SetUp() override { support::resetCommandState(); }

    template <class C>
    support::CommandResult run(const QString& text) {
        C command;
        return run(command, text);
    }

    // The command of the action table's row `name`, as a menu makes it.
    support::CommandResult run(const char* name, const QString& text) {
        const auto command = actionNamed(name)->makeCommand();
        return run(*command, text);
    }

    // Shared by both overloads; a command that completes twice, or never, fails the test here.
    static support::CommandResult run(Command& command, const QString& text) {
        command.text = text;
        const support::CommandResult result = support::runCommand(command);
        EXPECT_EQ(result.calls, 1);
        return result;
    }

    support::FakeShell shell_;
};

// Some titles come from constructed commands and the rest from action-table rows, so both ways of
// making a command are checked.
TEST_F(MarkdownCommandsTest, TitlesAreTheStoredNames) {
    EXPECT_EQ(ZMarkdownPreview().name(), QStringLiteral("Markdown Preview"));
    EXPECT_EQ(actionNamed("ZConvertMarkdownToHTML")->makeCommand()->name(),
              QStringLiteral("Convert Markdown to HTML"));
    EXPECT_EQ(ZStreamToMarked().name(), QStringLiteral("Stream to Marked"));
    EXPECT_EQ(actionNamed("ZStraightenQuotes")->makeCommand()->name(), QStringLiteral("Straighten Quotes"));
    EXPECT_EQ(actionNamed("ZNL2BR")->makeCommand()->name(), QStringLiteral("Newlines to <br>"));
    EXPECT_EQ(actionNamed("ZBR2NL")->makeCommand()->name(), QStringLiteral("<br> to Newlines"));
    EXPECT_EQ(actionNamed("ZConvertIntoHTMLList")->makeCommand()->name(),
              QStringLiteral("Convert Lines into HTML List <li>"));
    EXPECT_EQ(actionNamed("ZConvertToPlainText")->makeCommand()->name(),
              QStringLiteral("Convert to Plain Text"));
}

// Raw HTML passes through the converter unescaped, wrapped in the paragraph its line forms.
TEST_F(MarkdownCommandsTest, ConvertMarkdownToHTMLKeepsRawHtml) {
    const support::CommandResult result = run("ZConvertMarkdownToHTML", "# Hi\n\n<b>raw</b>");
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("<h1>Hi</h1>\n<p><b>raw</b></p>\n"));
}

TEST_F(MarkdownCommandsTest, InMemoryCommandsCompleteWithTheirTransformation) {
    EXPECT_EQ(run("ZNL2BR", "a\nb").text, QStringLiteral("a<br>b"));
    EXPECT_EQ(run("ZBR2NL", "a<br>b").text, QStringLiteral("a\nb"));
    EXPECT_EQ(run("ZConvertIntoHTMLList", "a").text, QStringLiteral("<li>a</li>\n"));
    EXPECT_EQ(run("ZStraightenQuotes", "\u2019").text, QStringLiteral("'"));
    // Plain-text conversion returns the text unchanged, tab included.
    const support::CommandResult identity = run("ZConvertToPlainText", "same\ttext");
    EXPECT_TRUE(identity.success);
    EXPECT_EQ(identity.text, QStringLiteral("same\ttext"));
}

// The run still completes once, but it reports failure and hands back no text at all.
TEST_F(MarkdownCommandsTest, StreamToMarkedCompletesWithFailureAndNoText) {
    const support::CommandResult result = run<ZStreamToMarked>("x");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
}

// One run leaves two entries because "The Beginning" always precedes it after the reset.
TEST_F(MarkdownCommandsTest, EveryRunStartsWithItsHistoryEntry) {
    run("ZConvertToPlainText", "first");
    ASSERT_EQ(commandHistory().size(), 2u);
    EXPECT_EQ(commandHistory()[0].name, QStringLiteral("The Beginning"));
    EXPECT_EQ(commandHistory()[1].name, QStringLiteral("Convert to Plain Text"));
}

}  // namespace
}  // namespace scrivloom
