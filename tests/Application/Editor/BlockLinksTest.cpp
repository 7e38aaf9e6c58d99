/*
 * Tests BlockLinker, which applies user rules, each a pattern and a URL template, to one line of a
 * larger context text. links(context, start, length, detect) returns LinkSpans whose starts are
 * relative to that line. A template's {{n}} takes capture group n and {{0}} takes the whole match.
 * linkAt picks the span that applies at a position within the line.
 */
#include <gtest/gtest.h>

#include "Application/Editor/BlockLinks.h"

namespace {

using scrivloom::BlockLinker;
using scrivloom::CustomLinks;
using scrivloom::LinkSpan;

// Matching ignores case, since "prj-12" matches "PRJ-", but {{0}} keeps the text as written. The
// second line begins at 21, so "PRJ-9" in "next PRJ-9" starts at 5.
TEST(BlockLinker, LinksTheMatchesOfEachRuleWithinTheLine) {
    const BlockLinker linker(
        {{QStringLiteral("PRJ-(\\d+)"), QStringLiteral("https://tracker/{{1}}?q={{0}}")}});
    const QString context = QStringLiteral("see prj-12 and PRJ-7\nnext PRJ-9");
    const auto links = linker.links(context, 0, 20, false);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], (LinkSpan{4, 6, QStringLiteral("https://tracker/12?q=prj-12")}));
    EXPECT_EQ(links[1], (LinkSpan{15, 5, QStringLiteral("https://tracker/7?q=PRJ-7")}));
    const auto second = linker.links(context, 21, 10, false);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], (LinkSpan{5, 5, QStringLiteral("https://tracker/9?q=PRJ-9")}));
}

// The pattern is run over the whole context, so a match can cross the break. Each line gets only
// its own part, "begin" and then "end", while both keep the full match in the URL.
TEST(BlockLinker, AMatchOverALineBreakLinksItsPartInEachLine) {
    const BlockLinker linker({{QStringLiteral("begin\\s+end"), QStringLiteral("x:{{0}}")}});
    const QString context = QStringLiteral("one begin\nend two");
    const auto first = linker.links(context, 0, 9, false);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].start, 4);
    EXPECT_EQ(first[0].length, 5);
    EXPECT_EQ(first[0].url, QStringLiteral("x:begin\nend"));
    const auto second = linker.links(context, 10, 7, false);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].start, 0);
    EXPECT_EQ(second[0].length, 3);
}

// Spans come in rule order, with detected addresses last. linkAt gives the last span covering a
// position, so later ones win. "(unclosed" does not compile and adds no span, which leaves three:
// "example", "example.org" and the detected address. Position 14 lies inside "example.org", while
// position 0 lies in "go", which nothing covers.
TEST(BlockLinker, LaterRulesAndDetectedAddressesComeLastSoTheyWin) {
    const BlockLinker linker({{QStringLiteral("example"), QStringLiteral("first")},
                              {QStringLiteral("example\\.org"), QStringLiteral("second")},
                              {QStringLiteral("(unclosed"), QStringLiteral("skipped")}});
    const QString line = QStringLiteral("go to https://example.org now");
    const auto links = linker.links(line, 0, line.size(), true);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[2].url, QStringLiteral("https://example.org"));
    EXPECT_EQ(scrivloom::linkAt(links, 14)->url, QStringLiteral("https://example.org"));
    EXPECT_EQ(scrivloom::linkAt(linker.links(line, 0, line.size(), false), 14)->url,
              QStringLiteral("second"));
    EXPECT_EQ(scrivloom::linkAt(links, 0), nullptr);
    EXPECT_TRUE(linker.links(line, 0, line.size(), false).size() == 2u) << "no detection when it is off";
}

// 5000 'a's followed by '!' make "(a+)+$" backtrack catastrophically. The test expects that rule
// to yield nothing for the line while the next rule still links "PRJ-1".
TEST(BlockLinker, ACatastrophicPatternGivesUpOnTheLineAndOtherRulesStillLink) {
    const QString line = QString(5000, u'a') + QStringLiteral("! PRJ-1");
    const BlockLinker linker({{QStringLiteral("(a+)+$"), QStringLiteral("never")},
                              {QStringLiteral("PRJ-\\d"), QStringLiteral("ok")}});
    const auto links = linker.links(line, 0, line.size(), false);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].url, QStringLiteral("ok"));
}

}  // namespace
