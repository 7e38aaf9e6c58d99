/*
 * Checks the commands that run Perl scripts from the application's resource directory (smart
 * punctuation and title case), plus the decoding of the numeric entities such scripts emit. Before
 * each test the fixture points the bundle's resource directory at the build's resources, and it
 * clears the directory afterwards so a test may redirect it elsewhere. Each run expects its
 * completion exactly once and returns a success flag and optional text. Failure cases show that a
 * missing script, or one that exits with an error, yields failure and no text.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "Application/Markdown/PerlScriptCommands.h"
#include "Platform/AppKit/Bundle.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"
#include "tests/support/TempDir.h"

namespace scrivloom {
namespace {

class PerlScriptCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        // The scripts are looked up in this directory; SCRIVLOOM_RESOURCES_DIR is supplied at
        // compile time.
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
    }
    // Clearing the directory keeps a folder set by one test, such as a temporary one, from
    // reaching the next.
    void TearDown() override { platform::Bundle::setResourceDirectory(QString()); }

    template <class C>
    support::CommandResult run(const QString& text) {
        C command;
        command.text = text;
        // Completion must be called exactly once, on failure as much as on success.
        const support::CommandResult result = support::runCommand(command, 30);
        EXPECT_EQ(result.calls, 1);
        return result;
    }

    support::FakeShell shell_;
};

// Expected mapping: "--" becomes an en dash and "---" an em dash. "..." becomes an ellipsis, and
// the apostrophe becomes U+2019. Quotes turn into opening or closing marks, while quotes inside
// the anchor tag's attribute stay straight.
TEST_F(PerlScriptCommandsTest, SmartPunctuationMakesQuotesApostrophesDashesAndEllipsesTypographic) {
    const support::CommandResult result = run<ZSmartPunctuation>(
        QStringLiteral("\"Wait,\" she said -- it's 'done'... almost --- <a href=\"x\">link</a>"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(
        result.text->toStdString(),
        QStringLiteral("\u201CWait,\u201D she said \u2013 it\u2019s \u2018done\u2019\u2026 almost \u2014 "
                       "<a href=\"x\">link</a>")
            .toStdString());
}

// The rows cover a closing quote after an ellipsis or semicolon and an opening quote after a
// spaced or unspaced dash.
TEST_F(PerlScriptCommandsTest, SmartPunctuationClosesAQuoteAfterAnEllipsisOrSemicolonAndOpensOneAfterADash) {
    struct Case {
        QString input;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("\"Wait...\" she said"), QStringLiteral("\u201CWait\u2026\u201D she said")},
        {QStringLiteral("'so...' ok"), QStringLiteral("\u2018so\u2026\u2019 ok")},
        {QStringLiteral("\"a;\" b"), QStringLiteral("\u201Ca;\u201D b")},
        {QStringLiteral("-- \"x\""), QStringLiteral("\u2013 \u201Cx\u201D")},
        {QStringLiteral("a--\"x\" b---'y'"), QStringLiteral("a\u2013\u201Cx\u201D b\u2014\u2018y\u2019")},
        {QStringLiteral("\"ok,\" he said"), QStringLiteral("\u201Cok,\u201D he said")},
    };
    for (const Case& c : cases) {
        const support::CommandResult result = run<ZSmartPunctuation>(c.input);
        EXPECT_TRUE(result.success) << c.input.toStdString();
        // value_or turns a missing text into an empty string, so a failed row reports a mismatch
        // instead of dereferencing nullopt.
        EXPECT_EQ(result.text.value_or(QString()).toStdString(), c.expected.toStdString())
            << c.input.toStdString();
    }
}

// Only these seven decimal entities decode. "&#8482;", "&amp;" and the hex form "&#x2014;" stay
// literal.
TEST(DecodeTypographerEntities, OnlyTheSevenEntitiesAreDecoded) {
    EXPECT_EQ(
        decodeTypographerEntities("&#8220;&#8221;&#8216;&#8217;&#8230;&#8211;&#8212; &#8482; &amp; &#x2014;"),
        QStringLiteral("\u201C\u201D\u2018\u2019\u2026\u2013\u2014 &#8482; &amp; &#x2014;"));
}

// All rows go through one run, each ending with its own terminator. The script must therefore
// treat "\r\n", "\r", U+2028, U+0085, "\v", "\f" and U+2029 all as line ends. For example, "of
// mice and men in" before U+2028 ends in "In" because it is the line's last word.
TEST_F(PerlScriptCommandsTest, TitleCaseFollowsTheRulesOfItsHeader) {
    struct Case {
        const char* input;
        const char* expected;
        // What ends the line; the small words around each end must be capitalised.
        const char* end = "\r\n";
    };
    // The rows show the rules: small words stay lower-case except first, last and after a colon.
    // Hyphenated parts follow the same rule, and words with inner capitals or dots are left alone.
    // Accented first letters are capitalised too.
    const std::vector<Case> cases = {
        {"a tale of two cities", "A Tale of Two Cities"},
        {"the lord of the rings: the return of the king", "The Lord of the Rings: The Return of the King"},
        {"what is it for", "What Is It For"},
        {"step-by-step guide to the iPhone", "Step-by-Step Guide to the iPhone"},
        {"notes on example.com and e.g. NASA", "Notes on example.com and e.g. NASA"},
        {"out-of-town news", "Out-of-Town News"},
        {"caf\u00e9 au lait in \u00e9t\u00e9", "Caf\u00e9 Au Lait in \u00c9t\u00e9"},
        {"what the war was for", "What the War Was For", "\r"},
        {"of mice and men in", "Of Mice and Men In", "\u2028"},
        {"the one to count on", "The One to Count On", "\u0085"},
        {"a place to come in", "A Place to Come In", "\v"},
        {"the book to look at", "The Book to Look At", "\f"},
        {"of war and peace by", "Of War and Peace By", "\u2029"},
        {"an end to it", "An End to It"},
    };
    QString input;
    QString expected;
    for (const Case& c : cases) {
        input += QString::fromUtf8(c.input) + QString::fromUtf8(c.end);
        expected += QString::fromUtf8(c.expected) + QString::fromUtf8(c.end);
    }
    const support::CommandResult result = run<ZQVTitleCase>(input);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text->toStdString(), expected.toStdString());
}

// An empty temporary folder means the script is missing. A script that prints and then exits 3
// also fails, and its partial output is not returned.
TEST_F(PerlScriptCommandsTest, AMissingOrFailingProgramFailsWithoutText) {
    support::TempDir folder;
    platform::Bundle::setResourceDirectory(QString::fromStdString(folder.path().string()));
    const support::CommandResult missing = run<ZSmartPunctuation>("x");
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.text, std::nullopt);
    // Written as TitleCase.pl because that is the file this test expects ZQVTitleCase to run.
    support::writeFile(folder / "TitleCase.pl", "print \"partial\"; exit 3;\n");
    const support::CommandResult failing = run<ZQVTitleCase>("x");
    EXPECT_FALSE(failing.success);
    EXPECT_EQ(failing.text, std::nullopt);
}

}  // namespace
}  // namespace scrivloom
