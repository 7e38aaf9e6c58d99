/*
 * Tests the sentence and word splitting under the en_US locale, comparing either the ranges
 * themselves or the text they cover with expected lists. The fixture sets the locale before each
 * test because where sentences and words break depends on the locale's rules.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "Platform/Text/Locale.h"
#include "Platform/Text/Sentences.h"

namespace {

using platform::TextRange;

// Turns each range into the text it covers, so expectations read as strings. Ranges are UTF-16
// offsets and lengths and must lie inside `text` for sliced to be valid.
QStringList slices(QStringView text, const std::vector<TextRange>& ranges) {
    QStringList pieces;
    for (const TextRange& range : ranges) {
        pieces.append(text.sliced(range.location, range.length).toString());
    }
    return pieces;
}

class Sentences : public ::testing::Test {
protected:
    // Set before every test so each one starts from the same break rules, whatever order the tests
    // run in.
    void SetUp() override { platform::setCurrentLocale("en_US"); }
};

TEST_F(Sentences, SplitsAtSentenceEndsAndTrimsSpaces) {
    const QString text = QStringLiteral("Hello there. How are you? Fine!");
    EXPECT_EQ(slices(text, platform::sentenceRanges(text)),
              (QStringList{"Hello there.", "How are you?", "Fine!"}));
}

TEST_F(Sentences, RangesLeaveOutSurroundingWhitespaceAndNewlines) {
    const QString text = QStringLiteral("  One.\n\nTwo  \n");
    // Offsets traced: "One." starts after two spaces at 2 and is 4 units long; the two newlines
    // take 6 and 7, so "Two" starts at 8 with length 3, and its trailing spaces and newline are
    // left out.
    EXPECT_EQ(platform::sentenceRanges(text), (std::vector<TextRange>{{2, 4}, {8, 3}}));
}

TEST_F(Sentences, WhitespaceOnlyTextHasNone) {
    EXPECT_TRUE(platform::sentenceRanges(QString()).empty());
    // Both a null text and one of only spaces, a newline and a tab give no ranges.
    EXPECT_TRUE(platform::sentenceRanges(u" \n\t ").empty());
}

TEST_F(Sentences, AbbreviationsAndOtherScriptsFollowTheLocaleRules) {
    // The point in "3.50" does not end a sentence, while the Japanese full stop and question mark
    // end one even with no space after them.
    const QString text = QString::fromUtf16(u"It costs 3.50 dollars. 今日は晴れ。明日は雨？");
    EXPECT_EQ(slices(text, platform::sentenceRanges(text)),
              (QStringList{"It costs 3.50 dollars.", QString::fromUtf16(u"今日は晴れ。"),
                           QString::fromUtf16(u"明日は雨？")}));
}

TEST_F(Sentences, WordRangesHoldWordsNumbersAndPunctuationButNoSpaces) {
    const QString text = QStringLiteral("Don't stop, 3.14 times!\n  e-mail");
    EXPECT_EQ(slices(text, platform::wordRanges(text)),
              (QStringList{"Don't", "stop", ",", "3.14", "times", "!", "e", "-", "mail"}));
    // The hyphen of "e-mail" is a range of its own, so the word splits into three.
    EXPECT_TRUE(platform::wordRanges(u"   \n").empty());
    EXPECT_TRUE(platform::wordRanges(QString()).empty());
}

TEST_F(Sentences, WordRangesAreUtf16Ranges) {
    const QString text = QString::fromUtf16(u"\U0001F600 ab");
    // The emoji is a surrogate pair, two units at 0 and 1, and the space takes 2, so "ab" is {3,
    // 2}.
    EXPECT_EQ(platform::wordRanges(text), (std::vector<TextRange>{{0, 2}, {3, 2}}));
}

}  // namespace
