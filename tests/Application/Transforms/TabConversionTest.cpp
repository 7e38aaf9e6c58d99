// The tab conversions checked against a reference written independently: the
// same column rules as two small programs that split each line into extended
// grapheme clusters with a regular expression (`\X`), run on random text full
// of what makes columns hard to count.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Application/Transforms/TabConversion.h"
#include "Platform/Foundation/Process.h"
#include "Platform/Text/Utf8.h"
#include "tests/Application/Commands/RandomText.h"

namespace {

using namespace scrivloom;

const char* const kExpandReference = R"perl(
while (my $line = <STDIN>) {
    my $newline = $line =~ s/\n\z//;
    my $column = 0;
    for my $character ($line =~ /\X/g) {
        if ($character eq "\t") {
            my $width = 4 - $column % 4;
            print ' ' x $width;
            $column += $width;
            next;
        }
        $column += $character eq "\b" ? ($column > 0 ? -1 : 0) : 1;
        print $character;
    }
    print "\n" if $newline;
}
)perl";

const char* const kUnexpandReference = R"perl(
while (my $line = <STDIN>) {
    my $newline = $line =~ s/\n\z//;
    my ($column, $spaces, $loneAtStop, $afterBlank) = (0, '', 0, 0);
    for my $character ($line =~ /\X/g) {
        if ($character eq ' ' || $character eq "\t") {
            my $stop = $column + 4 - $column % 4;
            $column = $character eq "\t" ? $stop : $column + 1;
            if ($column == $stop && ($character eq "\t" || $afterBlank)) {
                print "\t" x ($loneAtStop ? 2 : 1);
                ($spaces, $loneAtStop) = ('', 0);
            } else {
                $loneAtStop = 1 if $column == $stop;
                $spaces .= ' ';
            }
            $afterBlank = 1;
            next;
        }
        substr($spaces, 0, 1) = "\t" if $loneAtStop && length($spaces) > 1;
        print $spaces, $character;
        ($spaces, $loneAtStop, $afterBlank) = ('', 0, 0);
        $column += $character eq "\b" ? ($column > 0 ? -1 : 0) : 1;
    }
    substr($spaces, 0, 1) = "\t" if $loneAtStop && length($spaces) > 1;
    print $spaces;
    print "\n" if $newline;
}
)perl";

// Random lines of blanks, ASCII, accented and combining characters, wide
// characters, surrogate pairs, an emoji sequence, CR LF, lone CRs and
// backspaces, with and without a final line feed.
std::string randomText(std::mt19937& random) {
    static const std::vector<std::string> pieces{" ",
                                                 " ",
                                                 "  ",
                                                 "\t",
                                                 "\t",
                                                 "a",
                                                 "xyz",
                                                 "\r\n",
                                                 "\n",
                                                 "\n",
                                                 "\r",
                                                 "\b",
                                                 "\xC3\xA9",
                                                 "e\xCC\x81",
                                                 "\xE6\x97\xA5",
                                                 "\xF0\x9D\x84\x9E",
                                                 "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
                                                 "\xCC\x81",
                                                 "\xE2\x80\xA8",
                                                 "."};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 400)(random);
    for (int i = 0; i < length; ++i) {
        text += pieces[pick(random)];
    }
    return text;
}

// Both conversions of `input` against the reference programs.
void expectConvertsLikeTheReference(const std::string& input) {
    const QString text = QString::fromStdString(input);
    const struct {
        const char* program;
        QString converted;
    } sides[] = {{kExpandReference, expandingTabs(text)}, {kUnexpandReference, tabbingSpaces(text)}};
    for (const auto& side : sides) {
        const auto expected = platform::runProcess("/usr/bin/perl", {"-CSD", "-e", side.program}, input);
        ASSERT_TRUE(expected.has_value());
        ASSERT_EQ(expected->status, 0);
        EXPECT_EQ(side.converted.toStdString(), expected->output) << "input: " << input;
    }
}

TEST(TabConversion, MatchesTheGraphemeCountingReferenceOnRandomText) {
    std::mt19937 random(20261212);
    for (int round = 0; round < 60; ++round) {
        expectConvertsLikeTheReference(randomText(random));
    }
}

// Lines are kept whole unless they hold a tab or two spaces side by side;
// pairs of spaces and tabs at every offset of a block of eight units, beside
// lone spaces, must convert as the reference converts them.
TEST(TabConversion, SpacePairsAtEveryOffsetConvertLikeTheReference) {
    std::string input;
    for (int offset = 0; offset < 20; ++offset) {
        for (const char* blanks : {" ", "  ", "   ", "\t", " \t"}) {
            input += std::string(std::size_t(offset), 'x') + blanks + "y z" +
                     std::string(std::size_t(offset), 'w');
            input += offset % 3 == 0 ? " " : "";
            input += "\n";
        }
    }
    expectConvertsLikeTheReference(input);
}

// The commands' forms find an unpaired surrogate in the same reading that
// converts; they must answer nothing exactly for such texts, and the
// conversion otherwise. Long lines of tabs fill much of the room that every
// tab is given at its widest.
TEST(TabConversion, WellFormedFormsAnswerNothingOnlyForAnUnpairedSurrogate) {
    std::mt19937 random(5);
    for (int round = 0; round < 1000; ++round) {
        QString text = randomtext::text(random, 40);
        if (round % 10 == 0) {
            text += QString(round, u'\t');
        }
        const bool wellFormed = platform::isWellFormedUtf16(text);
        const auto expectedExpanded = wellFormed ? std::optional(expandingTabs(text)) : std::nullopt;
        const auto expectedTabbed = wellFormed ? std::optional(tabbingSpaces(text)) : std::nullopt;
        ASSERT_EQ(expandingTabsIfWellFormed(text), expectedExpanded) << text.toStdString();
        ASSERT_EQ(tabbingSpacesIfWellFormed(text), expectedTabbed) << text.toStdString();
    }
}

// A text converted in parts of whole lines at the same time must give what
// converting each of its lines alone gives, and a lone surrogate anywhere in
// a long text must make the checked forms answer nothing.
TEST(TabConversion, TextsConvertInPartsAsTheirLinesDo) {
    std::mt19937 random(1312);
    QStringList lines;
    while (lines.size() < 400) {
        lines.append(QString::fromStdString(randomText(random)).remove(u'\n'));
    }
    const QString text = lines.join(u'\n');
    QStringList expanded;
    QStringList tabbed;
    for (const QString& line : lines) {
        expanded.append(expandingTabs(line, 1));
        tabbed.append(tabbingSpaces(line, 1));
    }
    for (const std::size_t parts : {1, 2, 3, 7, 64}) {
        for (const auto& [converted, expected] :
             {std::pair(expandingTabs(text, parts), expanded.join(u'\n')),
              std::pair(tabbingSpaces(text, parts), tabbed.join(u'\n'))}) {
            ASSERT_EQ(converted, expected) << parts << " parts";
            // Nothing is written past the result's end, where its terminating null stays.
            ASSERT_EQ(converted.utf16()[converted.size()], u'\0') << parts << " parts";
        }
    }
    const QString longText = text.repeated(40);
    ASSERT_TRUE(expandingTabsIfWellFormed(longText));
    for (const qsizetype at : {qsizetype(3), longText.size() / 2, longText.size() - 2}) {
        QString broken = longText;
        broken.insert(at, QChar(0xDC00));
        EXPECT_EQ(expandingTabsIfWellFormed(broken), std::nullopt) << at;
        EXPECT_EQ(tabbingSpacesIfWellFormed(broken), std::nullopt) << at;
    }
}

}  // namespace
