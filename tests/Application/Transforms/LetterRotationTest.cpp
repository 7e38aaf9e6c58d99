#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <vector>

#include "Application/Transforms/LetterRotation.h"
#include "Platform/Text/Utf8.h"

namespace {

using scrivloom::rotatedLetter;
using scrivloom::rotateLettersOfWellFormed;

TEST(LetterRotation, RotatesOnlyAsciiLetters) {
    struct Case {
        char16_t unit;
        char16_t rotated;
    };
    const Case cases[] = {
        {u'a', u'n'}, {u'm', u'z'}, {u'n', u'a'}, {u'z', u'm'}, {u'A', u'N'},     {u'M', u'Z'},
        {u'N', u'A'}, {u'Z', u'M'}, {u'@', u'@'}, {u'[', u'['}, {u'`', u'`'},     {u'{', u'{'},
        {u'0', u'0'}, {0, 0},       {0xE1, 0xE1}, {0xC1, 0xC1}, {0xD83D, 0xD83D}, {0xFF41, 0xFF41},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rotatedLetter(c.unit), c.rotated) << int(c.unit);
    }
}

// The one-pass rotation and check, block by block, against rotating each unit
// alone and checking the whole text for unpaired surrogates: random texts of
// every length around the block width, of letters, the units next to them,
// non-ASCII letters, CR LF, U+0000, pairs and lone surrogates at every offset.
TEST(LetterRotation, MatchesTheUnitRuleAndTheWellFormedCheckOnRandomText) {
    const std::vector<std::u16string> pieces = {
        u"a",      u"z",      u"M",      u"N",          u"@",      u"[",
        u"`",      u"{",      u"\r\n",   u"\n",         u" ",      std::u16string(1, u'\0'),
        u"\u00E9", u"\u00C0", u"\u65E5", u"\U0001F600", u"\uFFFF", u"\uD7FF",
        u"\uE000",
    };
    const char16_t lone[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF};
    std::mt19937 random(2026);
    for (int round = 0; round < 4000; ++round) {
        std::u16string units;
        const int length = std::uniform_int_distribution<int>(0, 40)(random);
        while (int(units.size()) < length) {
            units += pieces[random() % pieces.size()];
        }
        if (round % 3 == 1) {
            units.insert(units.begin() + random() % (units.size() + 1), lone[random() % std::size(lone)]);
        }
        const QString text = QString::fromStdU16String(units);
        const bool wellFormed = platform::isWellFormedUtf16(text);
        std::u16string out(units.size(), u'#');
        ASSERT_EQ(rotateLettersOfWellFormed(text, out.data()), wellFormed) << "round " << round;
        if (wellFormed) {
            std::u16string expected;
            for (const char16_t unit : units) {
                expected += rotatedLetter(unit);
            }
            EXPECT_EQ(out, expected) << "round " << round;
        }
    }
}

}  // namespace
