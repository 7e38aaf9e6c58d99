#include <gtest/gtest.h>

#include <QString>
#include <iterator>
#include <random>

#include "Platform/Text/Utf8.h"

namespace {

// Well-formed exactly when the lenient conversion to UTF-8 and back gives the
// text again: it turns every unpaired surrogate into U+FFFD.
bool roundTrips(const QString& text) {
    return QString::fromUtf8(text.toUtf8()) == text;
}

TEST(Utf8, WellFormedUtf16MeansNoUnpairedSurrogateOnRandomText) {
    // Surrogates alone, paired and reversed, among plain units, so they fall
    // at every offset of an eight-unit block and straddle two blocks.
    const char16_t pieces[] = {u'a',      u'\u00e9', u'\uffff', u'\ud7ff', u'\ue000',
                               u'\xd800', u'\xdbff', u'\xdc00', u'\xdfff'};
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> run(0, 12);
    int wellFormed = 0;
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int i = std::uniform_int_distribution<int>(0, 6)(random); i > 0; --i) {
            text += QString(run(random), u'x');
            text += QChar(pieces[pick(random)]);
            if (round % 2 == 0) {
                // Mostly pairs on even rounds, so well-formed texts with
                // surrogates come up often too.
                text += QStringLiteral("\U0001F600");
            }
        }
        const bool expected = roundTrips(text);
        wellFormed += expected;
        ASSERT_EQ(platform::isWellFormedUtf16(text), expected) << text.size();
        ASSERT_EQ(platform::encodedUtf8(text).has_value(), expected);
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(wellFormed, 200);
    EXPECT_LT(wellFormed, 1800);
}

}  // namespace
