/*
 * Checks the ASCII filter three ways: the character predicate on hand-picked characters,
 * filteringAscii on fixed splits, and filteringAscii against a reference over random text. The
 * reference walks characters with platform::keepingCharactersWhere and applies isAsciiCharacter to
 * each one, so the filter and the predicate must stay in step. The last test runs the four
 * action-table commands on one input. Keep ASCII must agree with Remove Non-ASCII, and Keep
 * Non-ASCII must agree with Remove ASCII.
 */
#include <gtest/gtest.h>

#include <random>

#include "Application/Transforms/AsciiFiltering.h"
#include "Platform/Text/CharacterWalk.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/Platform/Text/ClusterPieces.h"
#include "tests/support/CommandRunner.h"

namespace {

using namespace scrivloom;
using commandcases::q;

TEST(AsciiCharacter, IsOneScalarBelow128OrCarriageReturnLineFeed) {
    // "\r\n" passes as a single character, and "\x7f" is the highest scalar below 128.
    for (const char* ascii : {"a", "\x7f", "\t", "\r", "\n", "\r\n", "~"}) {
        EXPECT_TRUE(isAsciiCharacter(q(ascii))) << ascii;
    }
    // "\n\r" is two characters, a line feed and then a carriage return, so it fails like "ab"
    // does; the empty string holds no character at all.
    for (const char* other : {"é", "e\u0301", "\u0080", "🎉", "ab", "\n\r", ""}) {
        EXPECT_FALSE(isAsciiCharacter(q(other))) << other;
    }
}

TEST(FilteringAscii, SplitsTheTextIntoAsciiAndNonAsciiCharacters) {
    struct Case {
        const char* input;
        const char* ascii;
        const char* nonAscii;
    };
    const Case cases[] = {
        {"é\r\nx", "\r\nx", "é"},
        {"naïve café 🎉!", "nave caf !", "ïé🎉"},
        // "e" with a combining mark is one character, and not ASCII.
        {"e\u0301a", "a", "e\u0301"},
        {"plain", "plain", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Each input is checked in both modes, and the two outputs hold every character of the
        // input between them: "é\r\nx" splits into "\r\nx" and "é".
        EXPECT_EQ(filteringAscii(q(c.input), AsciiFilter::KeepAscii), q(c.ascii)) << c.input;
        EXPECT_EQ(filteringAscii(q(c.input), AsciiFilter::KeepNonAscii), q(c.nonAscii)) << c.input;
    }
}

TEST(FilteringAscii, KeepsExactlyTheCharactersThatAreAscii) {
    // The fixed seed 3 makes every run build the same texts, so a failure can be reproduced.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> piece(0, int(std::size(clusterpieces::kPieces)) - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 500; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i) {
            text += QString::fromUtf8(clusterpieces::kPieces[piece(random)]);
            // A lone low surrogate follows each piece whose countdown index is a multiple of 7, so
            // the filter also meets broken UTF-16. With a length of 14, one comes after the 1st
            // piece (i = 14) and one after the 8th (i = 7).
            if (i % 7 == 0) {
                text += QChar(0xDC00);
            }
        }
        for (const bool keepAscii : {true, false}) {
            // A character is kept when its ASCII status matches the mode, so filteringAscii must
            // cut characters exactly where the platform walk does, including around lone
            // surrogates.
            const QString expected = platform::keepingCharactersWhere(
                text, [&](QStringView character) { return isAsciiCharacter(character) == keepAscii; });
            ASSERT_EQ(filteringAscii(text, keepAscii ? AsciiFilter::KeepAscii : AsciiFilter::KeepNonAscii),
                      expected)
                << text.toStdString();
        }
    }
}

TEST(AsciiFilterCommands, PairsOfCommandsGiveTheSameResult) {
    support::resetCommandState();
    using commandcases::maker;
    // The paired commands share both input and output, so a difference within a pair points at one
    // command's wiring and not at the filter.
    const commandcases::Case cases[] = {
        {commandcases::fromTable("ZKeepAscii"), "Keep ASCII Characters", "é\r\nx 🎉!", "\r\nx !"},
        {commandcases::fromTable("ZRemoveNonAscii"), "Remove Non-ASCII Characters", "é\r\nx 🎉!", "\r\nx !"},
        {commandcases::fromTable("ZKeepNonAscii"), "Keep Non-ASCII Characters", "é\r\nx 🎉!", "é🎉"},
        {commandcases::fromTable("ZRemoveAscii"), "Remove ASCII Characters", "é\r\nx 🎉!", "é🎉"},
    };
    for (const auto& c : cases) {
        // expectInMemoryRun also checks that an empty text gives an empty result.
        commandcases::expectInMemoryRun(c);
    }
}

}  // namespace
