#include <gtest/gtest.h>

#include "Platform/Text/CanonicalText.h"

namespace {

const QString kPrecomposed = QStringLiteral("caf\u00e9");
const QString kDecomposed = QStringLiteral("cafe\u0301");

TEST(CanonicalForm, EquivalentTextsShareOneForm) {
    EXPECT_EQ(platform::canonicalForm(kPrecomposed), platform::canonicalForm(kDecomposed));
    EXPECT_EQ(platform::canonicalForm(kPrecomposed), kDecomposed);
    // Marks are put in canonical order: dot below (class 220) before acute (230).
    EXPECT_EQ(platform::canonicalForm(QStringLiteral("a\u0301\u0323")), QStringLiteral("a\u0323\u0301"));
}

TEST(CanonicalForm, PlainTextIsReturnedAsItIs) {
    const QString plain = QStringLiteral("Plain ASCII, digits 123 and \u00a7 below U+00C0");
    EXPECT_EQ(platform::canonicalForm(plain), plain);
    EXPECT_EQ(platform::canonicalForm(QString()), QString());
}

TEST(CanonicalForm, KeepsCompatibilityCharacters) {
    // Only canonical equivalence counts: the "fi" ligature is not "fi".
    EXPECT_EQ(platform::canonicalForm(QStringLiteral("\ufb01")), QStringLiteral("\ufb01"));
}

TEST(CaseFoldedCanonicalForm, FoldsCaseFully) {
    EXPECT_EQ(platform::caseFoldedCanonicalForm(QStringLiteral("Stra\u00dfe")),
              platform::caseFoldedCanonicalForm(QStringLiteral("STRASSE")));
    EXPECT_EQ(platform::caseFoldedCanonicalForm(QStringLiteral("CAF\u00c9")),
              platform::caseFoldedCanonicalForm(kDecomposed));
    EXPECT_EQ(platform::caseFoldedCanonicalForm(QStringLiteral("ABC xyz")), QStringLiteral("abc xyz"));
    EXPECT_NE(platform::caseFoldedCanonicalForm(QStringLiteral("a")),
              platform::caseFoldedCanonicalForm(QStringLiteral("b")));
}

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

}  // namespace
