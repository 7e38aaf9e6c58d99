/*
 * Tests canonical decomposition and matching. canonicalForm decomposes text and orders combining
 * marks, while canonicalFormIfDifferent is checked against Qt's NFD for every Latin-1 unit and on
 * random mixtures. caseFoldedCanonicalForm folds case on top of that, and containsCanonically is
 * checked against a named case table. CanonicalMatcher is compared with foundByDecomposing, which
 * decomposes the text and accepts an occurrence only where it starts and ends on a grapheme
 * boundary. Random texts come from generators with fixed seeds, so a failing text repeats on every
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/Graphemes.h"

namespace {

// The same word, with é as one precomposed scalar.
const QString kPrecomposed = QStringLiteral("caf\u00e9");
// The same word again, with e followed by a combining acute accent.
const QString kDecomposed = QStringLiteral("cafe\u0301");

TEST(CanonicalForm, EquivalentTextsShareOneForm) {
    EXPECT_EQ(platform::canonicalForm(kPrecomposed), platform::canonicalForm(kDecomposed));
    // The shared form is the decomposed one, not the precomposed one.
    EXPECT_EQ(platform::canonicalForm(kPrecomposed), kDecomposed);
    // Marks are put in canonical order: dot below (class 220) before acute (230).
    EXPECT_EQ(platform::canonicalForm(QStringLiteral("a\u0301\u0323")), QStringLiteral("a\u0323\u0301"));
}

TEST(CanonicalForm, PlainTextIsReturnedAsItIs) {
    const QString plain = QStringLiteral("Plain ASCII, digits 123 and \u00a7 below U+00C0");
    EXPECT_EQ(platform::canonicalForm(plain), plain);
    // Empty text stays empty.
    EXPECT_EQ(platform::canonicalForm(QString()), QString());
}

TEST(CanonicalForm, KeepsCompatibilityCharacters) {
    // Only canonical equivalence counts: the "fi" ligature is not "fi".
    EXPECT_EQ(platform::canonicalForm(QStringLiteral("\ufb01")), QStringLiteral("\ufb01"));
}

// Text below U+0100 is decomposed by a table of its own: it must give what a
// normalizer gives, for every character on its own and on random mixtures
// with ASCII, and say "no different form" exactly when there is none.
TEST(CanonicalForm, Latin1TextDecomposesAsANormalizerDoesOnRandomText) {
    // value_or(text) treats nullopt as "unchanged", and the second check requires nullopt exactly
    // when Qt's form equals the input.
    const auto expectDecomposesAsQt = [](const QString& text) {
        const QString expected = text.normalized(QString::NormalizationForm_D);
        const std::optional<QString> form = platform::canonicalFormIfDifferent(text);
        EXPECT_EQ(form.value_or(text), expected) << text.toStdString();
        EXPECT_EQ(form.has_value(), expected != text) << text.toStdString();
    };
    // Every unit from 0 through 0xFF is checked on its own.
    for (char16_t unit = 0; unit <= 0xFF; ++unit) {
        expectDecomposesAsQt(QString(QChar(unit)));
    }
    std::mt19937 random(100);
    std::uniform_int_distribution<int> latin1(0x00, 0xFF);
    // Half of the random units are drawn only from 0xC0–0xFF, biasing the mixtures toward the top
    // of Latin-1.
    std::uniform_int_distribution<int> upperHalf(0xC0, 0xFF);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // Lengths run from 0 to 20, so the empty text is checked as well.
        for (int i = std::uniform_int_distribution<int>(0, 20)(random); i > 0; --i) {
            text += QChar(char16_t(random() % 2 ? latin1(random) : upperHalf(random)));
        }
        expectDecomposesAsQt(text);
    }
}

TEST(CaseFoldedCanonicalForm, FoldsCaseFully) {
    // Full folding turns ß into "ss", so both spellings meet; É and the decomposed "cafe" plus
    // acute meet after folding.
    EXPECT_EQ(platform::caseFoldedCanonicalForm(QStringLiteral("Stra\u00dfe")),
              platform::caseFoldedCanonicalForm(QStringLiteral("STRASSE")));
    EXPECT_EQ(platform::caseFoldedCanonicalForm(QStringLiteral("CAF\u00c9")),
              platform::caseFoldedCanonicalForm(kDecomposed));
    EXPECT_EQ(platform::caseFoldedCanonicalForm(QStringLiteral("ABC xyz")), QStringLiteral("abc xyz"));
    EXPECT_NE(platform::caseFoldedCanonicalForm(QStringLiteral("a")),
              platform::caseFoldedCanonicalForm(QStringLiteral("b")));
}

// The label names each instance through the name generator given to INSTANTIATE_TEST_SUITE_P.
struct ContainsCase {
    const char* label;
    QString text;
    QString needle;
    bool expected;
};

class ContainsCanonically : public ::testing::TestWithParam<ContainsCase> {};

TEST_P(ContainsCanonically, FindsWholeCharactersOnly) {
    const ContainsCase& c = GetParam();
    EXPECT_EQ(platform::containsCanonically(c.text, c.needle), c.expected);
}

// A match must cover whole characters: the base letter of é, a CR inside CR LF, or a part of a
// joined emoji sequence does not count. An empty needle is never found, and the Kelvin sign is
// found by "K".
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainsCanonically,
    ::testing::Values(
        ContainsCase{"PlainSubstring", "apple pie", "pie", true},
        ContainsCase{"CaseSensitive", "Apple pie", "apple", false},
        ContainsCase{"BlankCounts", "a b", " ", true},
        ContainsCase{"EmptyNeedleIsNeverFound", "abc", "", false},
        ContainsCase{"PrecomposedNeedleInDecomposedText", kDecomposed, QStringLiteral("\u00e9"), true},
        ContainsCase{"DecomposedNeedleInPrecomposedText", kPrecomposed, QStringLiteral("e\u0301"), true},
        ContainsCase{"BaseLetterDoesNotMatchInsideAccentedLetter", kPrecomposed, "cafe", false},
        ContainsCase{"BaseLetterFoundElsewhere", kPrecomposed + " cafe", "cafe", true},
        ContainsCase{"CarriageReturnNotFoundInsideLineBreak", "a\r\nb", "a\r", false},
        ContainsCase{"EmojiSequenceIsOneCharacter", QStringLiteral("\U0001F469\u200D\U0001F4BB"),
                     QStringLiteral("\U0001F469"), false},
        ContainsCase{"AsciiMatchFollowedByACombiningMark", QStringLiteral("x\u00e9 cafe\u0301"), "cafe",
                     false},
        ContainsCase{"AsciiMatchFollowedByAJoiner", QStringLiteral("\u00e9 ab\u200d\U0001F469"), "ab", false},
        ContainsCase{"AsciiMatchBeforeAccentedText", QStringLiteral("cafe \u00e9"), "cafe", true},
        ContainsCase{"AsciiMatchAfterAPrependedMark", QStringLiteral("\u00e9 \u0600ab"), "ab", false},
        ContainsCase{"AsciiMatchEndingInACarriageReturnBreak", QStringLiteral("\u00e9 ab\r\n"), "ab\r",
                     false},
        ContainsCase{"SingletonDecompositionMatchesItsAsciiLetter", QStringLiteral("\u00e9 \u212a"), "K",
                     true}),
    [](const auto& info) { return std::string(info.param.label); });

// The reference: decomposes `text` and takes every occurrence of the
// decomposed needle that starts and ends at a character boundary.
bool foundByDecomposing(const QString& text, const QString& decomposedNeedle) {
    const QString decomposed = platform::canonicalForm(text);
    const std::vector<qsizetype> bounds = platform::graphemeBoundaries(decomposed);
    // A linear search of the boundary list, which is enough for the short random texts.
    const auto isBoundary = [&](qsizetype at) {
        return std::find(bounds.begin(), bounds.end(), at) != bounds.end();
    };
    for (qsizetype at = decomposed.indexOf(decomposedNeedle); at >= 0;
         at = decomposed.indexOf(decomposedNeedle, at + 1)) {
        if (isBoundary(at) && isBoundary(at + decomposedNeedle.size())) {
            return true;
        }
    }
    return false;
}

// The matcher against that reference, on random texts full of what decomposes: accents
// precomposed and not, the scalars that decompose to a lone plain one, CR LF,
// surrogate pairs and Hangul.
TEST(CanonicalMatcherOnRandomText, AnswersWhatDecomposingEveryTextAnswers) {
    const char16_t* const pieces[] = {u"fox",  u"fo",         u"x",      u"e",      u"\u00e9", u"e\u0301",
                                      u"K",    u"\u212a",     u";",      u"\u037e", u"\u00b7", u"\u0387",
                                      u"`",    u"\u1fef",     u"\u00b4", u"\u1ffd", u" ",      u"\r",
                                      u"\r\n", u"\U0001F600", u"\uac00", u"\u1fed", u"\u00a8"};
    const char16_t* const needles[] = {u"fox", u"K",      u";",      u"e",      u"x;",  u"\u00b7",
                                       u"`",   u"\u00b4", u"\u00e9", u"\u00a8", u"o x", u"\r"};
    std::mt19937 random(8);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (const char16_t* needleText : needles) {
        const QString needle = QString::fromUtf16(needleText);
        // One matcher per needle is reused for every text, while the reference is given the needle
        // already decomposed.
        const platform::CanonicalMatcher matcher(needle);
        const QString decomposedNeedle = platform::canonicalForm(needle);
        for (int round = 0; round < 400; ++round) {
            QString text;
            for (int i = std::uniform_int_distribution<int>(0, 12)(random); i > 0; --i) {
                text += QString::fromUtf16(pieces[pick(random)]);
            }
            // ASSERT stops at the first disagreement and prints the needle and the text.
            ASSERT_EQ(matcher.isFoundIn(text), foundByDecomposing(text, decomposedNeedle))
                << QString(needle).toStdString() << " in " << text.toStdString();
        }
    }
}

// An ASCII needle is taken as found where ASCII stands on both its sides;
// combining marks, CR LF and decomposing letters right beside an occurrence
// must still give the decomposing reference's answer.
TEST(CanonicalMatcherOnRandomText, AsciiNeedlesBesideMarksAnswerWhatDecomposingAnswers) {
    const char16_t* const pieces[] = {u"fox", u"o",  u"x",    u" ",      u"\u0301", u"\u0308", u"\u00e9",
                                      u"\r",  u"\n", u"\r\n", u"\u212a", u"K",      u"\u0327", u"\u00c7"};
    // The needles are ASCII, which canonicalForm returns unchanged, so they can go to the
    // reference as they are. The pieces' combining marks may attach to a needle's first or last
    // letter.
    const char16_t* const needles[] = {u"fox", u"x", u"\nfo", u"o x", u"K"};
    std::mt19937 random(12);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (const char16_t* needleText : needles) {
        const QString needle = QString::fromUtf16(needleText);
        const platform::CanonicalMatcher matcher(needle);
        for (int round = 0; round < 600; ++round) {
            QString text;
            for (int i = std::uniform_int_distribution<int>(0, 10)(random); i > 0; --i) {
                text += QString::fromUtf16(pieces[pick(random)]);
            }
            ASSERT_EQ(matcher.isFoundIn(text), foundByDecomposing(text, needle))
                << needle.toStdString() << " in " << text.toStdString();
        }
    }
}

}  // namespace
