/*
 * Tests the text-extraction transforms and the commands built on them. keepingDetectedItems lists
 * the items of one DataType, keepingEmailAddresses and keepingURLs list addresses and links one
 * per line, and convertingURLsToMarkdownLinks wraps each link where it stands. Table rows pin
 * exact output. Seeded random texts check that faster search paths give what a plain reference
 * search gives: searching in parts, searching only the words that hold an "@", and searching with
 * several part counts. The command tests build each command from the command table by its name and
 * run it through the support runner.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Application/Transforms/ItemExtraction.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/Application/Commands/RandomText.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/ResultText.h"

namespace {

using namespace scrivloom;
using commandcases::q;
using platform::DataType;
using support::shown;

using KeepDetectedItems = commandcases::PinnedLocaleTest;

// Each row gives the expected list for one DataType. Duplicates stay, so a number written twice
// appears twice, and each item keeps the form and case it was written in. A date keeps its time
// words, and text before a street address is left out. Input with no item, and empty input, expect
// an empty string rather than a failure.
TEST_F(KeepDetectedItems, ListsEachItemAsWrittenOnePerLineInTextOrder) {
    struct Case {
        DataType type;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {DataType::PhoneNumber, "Call 650-253-0000, then (650) 253-0000 again, or 650-253-0000.",
         "650-253-0000\n(650) 253-0000\n650-253-0000"},
        {DataType::PhoneNumber, "no numbers here, only 42", ""},
        {DataType::Date, "Due March 5, 2024 and then 2024-04-01 at noon.",
         "March 5, 2024\n2024-04-01 at noon"},
        {DataType::Date, "Tomorrow or tomorrow", "Tomorrow\ntomorrow"},
        {DataType::Address, "Ship to 1600 Amphitheatre Parkway, Mountain View, CA 94043 or 12 Main St.",
         "1600 Amphitheatre Parkway, Mountain View, CA 94043\n12 Main St."},
        {DataType::Address, "The White House, 1600 Pennsylvania Ave NW, Washington, DC 20500.",
         "1600 Pennsylvania Ave NW, Washington, DC 20500"},
        {DataType::Address, "", ""},
    };
    // Streaming c.input into the failure message names the failing row, since every row runs
    // inside this one test.
    for (const Case& c : cases) {
        EXPECT_EQ(keepingDetectedItems(q(c.input), c.type).toStdString(), c.expected) << c.input;
    }
}

// The third argument is a phone region code. With it, both national numbers, which carry no
// country prefix, are expected as written, one per line.
TEST_F(KeepDetectedItems, UsesTheGivenPhoneRegion) {
    const QString text = q("Tel. 030 12345678 oder 0176 12345678");
    EXPECT_EQ(keepingDetectedItems(text, DataType::PhoneNumber, "DE").toStdString(),
              "030 12345678\n0176 12345678");
}

// shown() renders the returned optional for comparison. The rows cover mixed case kept unchanged
// and a trailing period left out. They also cover duplicates kept, IP-literal and quoted local
// parts, and an "@" with nothing usable on one side giving nothing. Finally, CR, CRLF and LF all
// end lines without leaking into the results.
TEST(KeepEmailAddresses, FindsAddressesWholeWhateverTheirCase) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"Write to John@Example.com or a.b+c@x-y.org.", "John@Example.com\na.b+c@x-y.org"},
        {"dup me@x.io me@x.io", "me@x.io\nme@x.io"},
        {"ip user@[192.168.0.1] ok", "user@[192.168.0.1]"},
        {"quoted \"john.doe\"@example.com", "\"john.doe\"@example.com"},
        {"not@ an address, @x.io", ""},
        {"a@x.io\r\nb@y.io\rc@z.io\n", "a@x.io\nb@y.io\nc@z.io"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(keepingEmailAddresses(q(c.input))), c.expected) << c.input;
    }
}

// A long text is searched in parts on several threads, cut at line breaks:
// it must give what searching each of its lines on its own gives, in order.
TEST(KeepEmailAddresses, SearchesLongTextsInPartsAsSearchingEachLineDoes) {
    // Four pieces are addresses and two hold an "@" that must match nothing, so the reference
    // below checks both hits and misses.
    const QString addresses[] = {q("ann@y.io"),     q("Bob.K+x@mail.example.org"),
                                 q("\"q d\"@x.io"), q("u@[10.0.0.1]"),
                                 q("not@"),         q("@x.io")};
    // A fixed seed keeps the generated text, and so the reference list, the same on every run.
    std::mt19937 random(2026);
    QString text;
    // The text grows to at least 1 << 20 = 1,048,576 UTF-16 units, long enough to be searched in
    // parts.
    while (text.size() < (qsizetype(1) << 20)) {
        text += randomtext::text(random, 12);
        text += addresses[random() % std::size(addresses)];
    }
    QStringList expected;
    qsizetype start = 0;
    // The reference searches each line on its own. The loop runs up to i == size so that the last
    // line, which has no break after it, is searched too. A CRLF leaves an empty slice between CR
    // and LF, which finds nothing and adds nothing.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
            const auto found = keepingEmailAddresses(text.sliced(start, i - start));
            ASSERT_TRUE(found.has_value());
            // A line with no address gives an empty string. Skipping it keeps the join below from
            // adding blank lines.
            if (!found->isEmpty()) {
                expected << *found;
            }
            start = i + 1;
        }
    }
    // Makes sure the reference is far from empty, so the equality below compares thousands of real
    // matches.
    ASSERT_GT(expected.size(), 5000);
    EXPECT_EQ(keepingEmailAddresses(text), expected.join(u'\n'));
}

// Searching only the words of a line that hold an "@" finds what searching
// the whole line finds: addresses next to punctuation, several in one word,
// quoted ones and literal domains with escaped spaces and tabs, and "@"s
// that begin or end no address.
TEST(KeepEmailAddresses, SearchingWordsFindsWhatSearchingWholeLinesFinds) {
    // Pieces are joined with no separator, so addresses fuse with their neighbours. Blanks,
    // quotes, backslashes and breaks move where words and lines end around an "@". The Kelvin
    // sign, é and the no-break space put non-ASCII letters and blanks next to local parts.
    const QString pieces[] = {q("ann@y.io"),
                              q("Bob.K+x@Mail.Example.ORG"),
                              q("<c@d.io>,e@f.io;"),
                              q("(g@h.io)"),
                              q("a@b@c.io"),
                              q("\"q d\"@x.io"),
                              q("\"q\\ d\"@x.io"),
                              q("\"q\\\td\"@x.io"),
                              q("u@[10.0.0.1]"),
                              q("u@[1.2.3.tag:a\\ b]"),
                              q("v@[1.2.3.x:a\\\tb]"),
                              q("\"a,b;c\"@x.io"),
                              q("w@[1.2.3.x:a,b;c]"),
                              q("not@"),
                              q("@x.io"),
                              q("@"),
                              q("\u212Aelvin@x.io"),
                              q("caf\u00e9@x.io"),
                              q("x\u00a0y@z.io"),
                              q("\t"),
                              q(" "),
                              q("  "),
                              q("\""),
                              q("\\"),
                              q("-.-"),
                              q("\n"),
                              q("\r\n")};
    std::mt19937 random(31);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> words(1, 12);
    // There are 300 rounds of 1 to 12 words each. About a third of the words are short random text
    // (random() % 3 == 0) and the rest are pieces.
    for (int round = 0; round < 300; ++round) {
        QString text;
        for (int i = words(random); i > 0; --i) {
            text += random() % 3 == 0 ? randomtext::text(random, 2) : pieces[piece(random)];
        }
        // Whole is the reference. It must succeed, so a failure in both modes never passes as
        // agreement.
        const auto whole = keepingEmailAddresses(text, EmailLineSearch::Whole);
        ASSERT_TRUE(whole.has_value()) << text.toStdString();
        // Comparing the optionals checks both the found text and that InWords succeeds exactly
        // when Whole does.
        ASSERT_EQ(keepingEmailAddresses(text, EmailLineSearch::InWords), whole) << text.toStdString();
    }
}

// A line of many thousand characters that could all belong to an address.
const QString kLongRun(20000, u'a');

// The 20000-letter run holds no "@". The addresses on the lines before and after it must still be
// found, in order.
TEST(KeepEmailAddresses, FindsAddressesAfterALongLineWithoutOne) {
    EXPECT_EQ(shown(keepingEmailAddresses(q("ann@y.io\n") + kLongRun + q("\njohn@x.io"))),
              "ann@y.io\njohn@x.io");
}

// Here the long run ends in "@", so all of it could be a local part. The search is expected to be
// cut short, and the command must report failure with no text instead of a partial list.
TEST(KeepEmailAddresses, FailsRatherThanMissAddressesWhenTheSearchIsCutShort) {
    // Clears shared command state left by earlier tests before this command runs.
    support::resetCommandState();
    const auto madeCommand = commandcases::fromTable("ZKeepOnlyEmails")();
    scrivloom::Command& command = *madeCommand;
    command.text = q("ann@y.io\n") + kLongRun + q("@ john@x.io");
    // The search runs on a global queue and takes seconds before it is cut short.
    const auto result = support::runCommand(command, 120.0);
    // Exactly one completion call reports the failure.
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
}

// Texts searched in parts cut after line feeds must list what the whole text
// lists: links of every form right before and after every kind of break,
// links whose trailing punctuation or brackets are left out, and words that
// only look like links, at every offset from where the parts are cut.
TEST(KeepURLs, ListsTheSameLinksInPartsAsWhole) {
    // Pieces mix links, e-mail forms, look-alikes and breaks (LF, CRLF, U+2028), so links land
    // right before and after the places where a text may be cut.
    const std::vector<QString> pieces = {q("example.com"),
                                         q("https://a.io/x?y=(1)"),
                                         q("me@x.io"),
                                         q("www.x.org:8080/p."),
                                         q("mailto:a@b.co"),
                                         q("ftp://h/x),"),
                                         q("not.a.link_"),
                                         q("a@b"),
                                         q(" "),
                                         q("\n"),
                                         q("\r\n"),
                                         q("\u2028"),
                                         q("("),
                                         q("\""),
                                         q("x"),
                                         q("é")};
    std::mt19937 random(808);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    for (int round = 0; round < 300; ++round) {
        QString text;
        // Texts grow from 40 to 99 pieces as round % 60 cycles, so cut points fall at many
        // offsets.
        for (int i = 0; i < 40 + round % 60; ++i) {
            text += pieces[pick(random)];
        }
        // The second argument is the number of parts. A single part searches the whole text and
        // serves as the reference.
        const QString whole = keepingURLs(text, 1);
        // Every part count, up to 40 on texts of 40 or more pieces, must give exactly the
        // reference.
        for (const std::size_t parts : {2, 3, 7, 40}) {
            ASSERT_EQ(keepingURLs(text, parts), whole) << parts << " parts of " << text.toStdString();
        }
    }
}

TEST(KeepURLs, ListsLinksAsWrittenWithoutAddingASchemeAndPrintsNothing) {
    const QString text = q("see example.com, https://a.io/x?y=1 and me@x.io; again example.com");
    EXPECT_EQ(keepingURLs(text).toStdString(), "example.com\nhttps://a.io/x?y=1\nme@x.io\nexample.com");
    EXPECT_EQ(keepingURLs(q("nothing to see")), QString());

    // A URL can carry a token, and standard output ends up in the journal.
    support::resetCommandState();
    const auto madeCommand = commandcases::fromTable("ZKeepOnlyURLs")();
    scrivloom::Command& command = *madeCommand;
    command.text = q("go to https://x.io/reset?token=s3cret now");
    // Stdout is captured only around the run, so anything the command prints shows up in printed.
    testing::internal::CaptureStdout();
    const auto result = support::runCommand(command);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(shown(result.text), "https://x.io/reset?token=s3cret");
    EXPECT_TRUE(result.success);
}

// Each link becomes [](link) with empty link text. The rows check that equal links are each
// wrapped once and that a link which starts a later one leaves the later one whole. They also
// check that closing brackets and punctuation after a link stay outside it.
TEST(ConvertURLsToMarkdownLinks, WrapsEachDetectedLinkOnceWhereItStands) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"a.io b a.io c a.io", "[](a.io) b [](a.io) c [](a.io)"},
        // A link that begins with another one stays whole.
        {"http://x.io/a then http://x.io/ab", "[](http://x.io/a) then [](http://x.io/ab)"},
        {"example.com and example.com/path", "[](example.com) and [](example.com/path)"},
        // An existing empty-text link around a detected URL is wrapped again.
        {"[](http://x.io)", "[]([](http://x.io))"},
        {"(see https://a.io).", "(see [](https://a.io))."},
        {"nothing here", "nothing here"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertingURLsToMarkdownLinks(q(c.input)).toStdString(), c.expected) << c.input;
    }
}

using ExtractionCommandRuns = commandcases::PinnedLocaleTest;

// The five searches are checked as background runs and the conversion as an in-memory run. Each
// row gives the made command, its exact title, the shared input and the expected output. The URL
// search lists the e-mail address as a link, as in the tests above.
TEST_F(ExtractionCommandRuns, EachCommandHasItsTitleAndCompletesOnceWithSuccess) {
    using commandcases::maker;
    const char* const input = "Mail Ann@x.io or call 650-253-0000 on 2024-03-05 at https://a.io, 12 Main St.";
    // The searches take seconds on a large text: they complete later, from a global queue.
    const commandcases::Case searches[] = {
        {commandcases::fromTable("ZKeepOnlyPhoneNumbers"), "Keep Only Phone Numbers", input, "650-253-0000"},
        {commandcases::fromTable("ZKeepOnlyAddresses"), "Keep Only Addresses", input, "12 Main St."},
        {commandcases::fromTable("ZKeepOnlyDates"), "Keep Only Dates", input, "2024-03-05"},
        {commandcases::fromTable("ZKeepOnlyEmails"), "Keep Only Email Addresses", input, "Ann@x.io"},
        {commandcases::fromTable("ZKeepOnlyURLs"), "Keep Only URLs", input, "Ann@x.io\nhttps://a.io"},
    };
    for (const auto& c : searches) {
        commandcases::expectBackgroundRun(c);
    }
    commandcases::expectInMemoryRun(
        {commandcases::fromTable("ZConvertURLsToMarkdownLinks"), "Convert URLs to Markdown Links", input,
         "Mail [](Ann@x.io) or call 650-253-0000 on 2024-03-05 at [](https://a.io), 12 Main St."});
}

}  // namespace
