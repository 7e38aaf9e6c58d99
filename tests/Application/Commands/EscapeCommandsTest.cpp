/*
 * Tests the backslash transforms: escapingString puts a backslash before each backslash, double
 * quote and apostrophe, and strippingSlashes turns an escaped backslash into one backslash and
 * drops every other backslash. Together they round-trip, and given a part count as the second
 * argument both must give the same text as in one part. Finally the table-made "Escape String" and
 * "Strip Slashes" commands are checked for their titles and for completing during start.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

#include "Application/Transforms/BackslashEscapes.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"

namespace {

using namespace scrivloom;

struct Row {
    QString input;
    QString expected;
};

// If quotes were escaped first, the backslash added before each quote would then be doubled as
// well, and the first row would come out longer than six characters.
TEST(EscapeString, EscapesBackslashesFirstThenBothQuotes) {
    const Row rows[] = {
        {QStringLiteral("\\\"'"), QStringLiteral("\\\\\\\"\\'")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say \\\"hi\\\"")},
        {QStringLiteral("it's"), QStringLiteral("it\\'s")},
        {QStringLiteral("C:\\dir\\n"), QStringLiteral("C:\\\\dir\\\\n")},
        {QStringLiteral("plain ünïcode"), QStringLiteral("plain ünïcode")},
        {QString(), QString()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(escapingString(row.input), row.expected) << row.input.toStdString();
    }
    // The six characters: two backslashes, backslash and quote, backslash and apostrophe.
    EXPECT_EQ(escapingString(QStringLiteral("\\\"'")).size(), 6);
}

TEST(StripSlashes, KeepsEscapedBackslashesAndDropsEveryOtherBackslash) {
    // Three backslashes become one: the first pair gives a backslash, and the third, left without
    // a partner at the end, is dropped. "\n\t" becomes "nt" because the letters are kept, not read
    // as escapes.
    const Row rows[] = {
        {QStringLiteral("\\\\\\"), QStringLiteral("\\")},
        {QStringLiteral("\\\\\\\\"), QStringLiteral("\\\\")},
        {QStringLiteral("it\\'s \\\"x\\\""), QStringLiteral("it's \"x\"")},
        {QStringLiteral("\\n\\t"), QStringLiteral("nt")},
        {QStringLiteral("trailing\\"), QStringLiteral("trailing")},
        {QStringLiteral("no slashes"), QStringLiteral("no slashes")},
        {QString(), QString()},
        // Text that looks like an internal marker is ordinary text.
        {QStringLiteral("<<<<XAXAXAXAXA>>>>>"), QStringLiteral("<<<<XAXAXAXAXA>>>>>")},
        {QStringLiteral("a\\\\<<<<XAXAXAXAXA>>>>>"), QStringLiteral("a\\<<<<XAXAXAXAXA>>>>>")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(strippingSlashes(row.input), row.expected) << row.input.toStdString();
    }
}

// Stripping the escaped text must give the input back, including lone trailing backslashes,
// surrogate pairs and the empty string.
TEST(StripSlashes, ReversesEscapeString) {
    for (const QString& text :
         {QStringLiteral("\\\"'"), QStringLiteral("a\\\\b\\'c\"d"), QStringLiteral("\\\\\\"),
          QStringLiteral("<<<<XAXAXAXAXA>>>>> \\ \" '"), QStringLiteral("🎉 \\🎉"), QString()}) {
        EXPECT_EQ(strippingSlashes(escapingString(text)), text) << text.toStdString();
    }
}

// Texts worked on in parts give what the whole text in one part gives, with
// runs of backslashes of every length (odd and even) and quotes wherever the
// even shares fall, and a text of backslashes only, which cannot be cut.
TEST(EscapeCommands, GiveTheSameInPartsAsWhole) {
    const QString pieces[] = {QStringLiteral("\\"),     QStringLiteral("\""), QStringLiteral("'"),
                              QStringLiteral("plain "), QStringLiteral("é🎉"), QStringLiteral("\n")};
    std::mt19937 random(1213);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    // Runs of 5000 and 5001 backslashes test even and odd run lengths that cannot be cut between
    // parts, plus the empty text and a single backslash.
    std::vector<QString> texts = {QString(5000, u'\\'), QString(5001, u'\\'), QString(),
                                  QStringLiteral("\\")};
    for (int round = 0; round < 30; ++round) {
        QString text;
        while (text.size() < 3000 + round) {
            // Every third round builds the text from runs of 0 to 6 backslashes only, so runs of
            // every parity meet the part boundaries.
            text += round % 3 == 0 ? QString(int(random() % 7), u'\\') : pieces[pick(random)];
        }
        texts.push_back(text);
    }
    for (const QString& text : texts) {
        // The one-part results are the reference the other part counts must match.
        const QString escaped = escapingString(text, 1);
        const QString stripped = strippingSlashes(text, 1);
        // 64 parts exceeds the length of the short texts, so parts with little or no text are
        // covered too.
        for (const std::size_t parts : {2, 3, 7, 64}) {
            ASSERT_EQ(escapingString(text, parts), escaped) << parts << " parts of " << text.size();
            ASSERT_EQ(strippingSlashes(text, parts), stripped) << parts << " parts of " << text.size();
        }
        EXPECT_EQ(strippingSlashes(escaped, 7), text);
    }
}

TEST(EscapeCommands, CompleteAtOnceWithTheirTitles) {
    // The support state is reset here because this test has no fixture.
    support::resetCommandState();
    const auto escapeCommand = commandcases::fromTable("ZEscapeString")();
    scrivloom::Command& escape = *escapeCommand;
    EXPECT_EQ(escape.name(), QStringLiteral("Escape String"));
    escape.text = QStringLiteral("a\"b");
    support::PendingRun escaping(escape);
    // One completion call before wait() shows the command completed during start.
    EXPECT_EQ(escaping.result().calls, 1);
    const auto escaped = escaping.wait();
    EXPECT_EQ(escaped.calls, 1);
    EXPECT_TRUE(escaped.success);
    EXPECT_EQ(escaped.text, QStringLiteral("a\\\"b"));

    const auto stripCommand = commandcases::fromTable("ZStripSlashes")();
    scrivloom::Command& strip = *stripCommand;
    EXPECT_EQ(strip.name(), QStringLiteral("Strip Slashes"));
    strip.text = *escaped.text;
    support::PendingRun stripping(strip);
    EXPECT_EQ(stripping.result().calls, 1);
    const auto stripped = stripping.wait();
    EXPECT_EQ(stripped.calls, 1);
    EXPECT_TRUE(stripped.success);
    EXPECT_EQ(stripped.text, QStringLiteral("a\"b"));
}

}  // namespace
