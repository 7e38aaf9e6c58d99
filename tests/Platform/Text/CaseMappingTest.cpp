#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <random>
#include <span>
#include <vector>

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Locale.h"
#include "tests/Platform/Text/TextEscaping.h"

namespace {

using textescaping::escaped;

struct CaseCase {
    const char* locale;
    const char16_t* text;
    const char16_t* upper;
    const char16_t* lower;
    const char16_t* capital;
};

void PrintTo(const CaseCase& c, std::ostream* os) {
    *os << (c.locale ? c.locale : "current") << "_" << escaped(c.text);
}

class CaseMapping : public ::testing::TestWithParam<CaseCase> {
protected:
    void SetUp() override { platform::setCurrentLocale("en_US"); }
};

TEST_P(CaseMapping, UsesFullMappingsInTheGivenLocale) {
    const CaseCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(platform::uppercased(text, c.locale), QString::fromUtf16(c.upper));
    EXPECT_EQ(platform::lowercased(text, c.locale), QString::fromUtf16(c.lower));
    EXPECT_EQ(platform::capitalized(text, c.locale), QString::fromUtf16(c.capital));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaseMapping,
    ::testing::Values(
        CaseCase{nullptr, u"", u"", u"", u""},
        CaseCase{nullptr, u"hello World", u"HELLO WORLD", u"hello world", u"Hello World"},
        CaseCase{nullptr, u"straße", u"STRASSE", u"straße", u"Straße"},
        CaseCase{nullptr, u"ﬁne", u"FINE", u"ﬁne", u"Fine"},  // ligature fi
        CaseCase{"en", u"istanbul İ", u"ISTANBUL İ", u"istanbul i\u0307", u"Istanbul İ"},
        CaseCase{"tr", u"istanbul İ ı", u"İSTANBUL İ I", u"istanbul i ı", u"İstanbul İ I"},
        CaseCase{"tr", u"DIŞ", u"DIŞ", u"dış", u"Dış"},
        CaseCase{"", u"ΌΣΟΣ", u"ΌΣΟΣ", u"όσος", u"Όσος"},           // final sigma
        CaseCase{nullptr, u"ǆemal", u"ǄEMAL", u"ǆemal", u"ǅemal"},  // title case digraph
        CaseCase{nullptr, u"  two\twords\nhere ", u"  TWO\tWORDS\nHERE ", u"  two\twords\nhere ",
                 u"  Two\tWords\nHere "},
        CaseCase{nullptr, u"mIXED-case (yes) e\u0301t\u00E9", u"MIXED-CASE (YES) E\u0301T\u00C9",
                 u"mixed-case (yes) e\u0301t\u00E9", u"Mixed-case (yes) E\u0301t\u00E9"},
        CaseCase{nullptr, u"\U0001F600 ok", u"\U0001F600 OK", u"\U0001F600 ok", u"\U0001F600 Ok"}));

TEST(CaseMappingLocale, NullLocaleFollowsTheCurrentLocale) {
    platform::setCurrentLocale("tr_TR");
    EXPECT_EQ(platform::uppercased(u"i"), QString::fromUtf16(u"İ"));
    EXPECT_EQ(platform::capitalized(u"ilk"), QString::fromUtf16(u"İlk"));
    platform::setCurrentLocale("en_US");
    EXPECT_EQ(platform::uppercased(u"i"), QStringLiteral("I"));
}

// ICU's mapping of the whole text at once, with no shortcut.
QString icuMapped(const QString& text, const char* locale, bool upper) {
    icu::UnicodeString copy(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    const icu::Locale where(locale);
    upper ? copy.toUpper(where) : copy.toLower(where);
    return QString(reinterpret_cast<const QChar*>(copy.getBuffer()), copy.length());
}

TEST(CaseMapping, TurkishIMapsWithItsDotInsideAsciiText) {
    EXPECT_EQ(platform::uppercased(u"istanbul ok", "tr"), QString::fromUtf16(u"\u0130STANBUL OK"));
    EXPECT_EQ(platform::lowercased(u"ISTANBUL OK", "tr"), QString::fromUtf16(u"\u0131stanbul ok"));
    EXPECT_EQ(platform::lowercased(u"I\u0307 ok", "az"), QString::fromUtf16(u"i ok"));
    EXPECT_EQ(platform::uppercased(u"istanbul ok", "en"), QStringLiteral("ISTANBUL OK"));
    EXPECT_EQ(platform::lowercased(u"AB\u03a3 \u03a3", ""), QString::fromUtf16(u"ab\u03c2 \u03c3"));
    EXPECT_EQ(platform::lowercased(u"I\u0300 x", "lt"), QString::fromUtf16(u"i\u0307\u0300 x"));
}

// Maps 1500 random texts of up to `maxLength` pieces in every locale and
// checks each against ICU mapping the whole text at once.
void expectMapsAsIcuOnRandomTexts(std::span<const char16_t* const> pieces,
                                  std::span<const char* const> locales, unsigned seed, int maxLength) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> piece(0, int(pieces.size()) - 1);
    std::uniform_int_distribution<int> length(1, maxLength);
    for (int round = 0; round < 1500; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i) {
            text += QString::fromUtf16(pieces[std::size_t(piece(random))]);
        }
        for (const char* locale : locales) {
            ASSERT_EQ(platform::uppercased(text, locale), icuMapped(text, locale, true))
                << locale << " " << escaped(text);
            ASSERT_EQ(platform::lowercased(text, locale), icuMapped(text, locale, false))
                << locale << " " << escaped(text);
        }
    }
}

TEST(CaseMapping, MixedTextMapsAsIcuMapsTheWholeText) {
    // Pieces that meet every contextual rule: final sigma with cased and
    // case-ignorable neighbours, Turkish and Lithuanian dots, Greek accents,
    // expanding mappings and the ASCII scalars that end a context or do not.
    const char16_t* const pieces[] = {u"a",      u"Z",          u"i",      u"I",      u"j",      u"J",
                                      u" ",      u"1",          u".",      u"'",      u":",      u"-",
                                      u"\u0307", u"\u0300",     u"\u0301", u"\u0328", u"\u03a3", u"\u03c3",
                                      u"\u03ac", u"\u0399",     u"\u00df", u"\u0130", u"\u0131", u"\u00e9",
                                      u"\u00ad", u"\U0001F389", u"\n",     u"\u0149", u"\u1f80", u"\u2019"};
    const char* const locales[] = {"", "en", "tr", "az", "tur", "lt", "el", "nl"};
    expectMapsAsIcuOnRandomTexts(pieces, locales, 5, 24);
}

TEST(CaseMapping, ScalarsMappedOneByOneMatchIcuOnTheWholeText) {
    // Scalars of many scripts that map on their own (one unit to one unit,
    // above the BMP, unchanged) beside ones that expand, need their context or
    // are lone surrogates, so every way out of a run of them is taken.
    const char16_t* const pieces[] = {
        u"a",          u"Q",          u" ",          u"7",          u"\u00e9",     u"\u00c9", u"\u0416",
        u"\u0436",     u"\u0531",     u"\u0561",     u"\u10a0",     u"\u13a0",     u"\uab70", u"\u01c5",
        u"\u01c4",     u"\u0345",     u"\ufb00",     u"\u1e9e",     u"\u00df",     u"\u03a3", u"\u0390",
        u"\u2126",     u"\u212a",     u"\uff21",     u"\uff41",     u"\u0301",     u"\u00ad", u"\uffff",
        u"\U00010400", u"\U00010428", u"\U0001E900", u"\U0001E922", u"\U0001F389", u"\xd800", u"\xdc00",
        u"\u0130",     u"i",          u"I",          u"\r\n",       u"\u2019"};
    const char* const locales[] = {"", "en_US", "de", "ru", "tr", "lt", "el"};
    expectMapsAsIcuOnRandomTexts(pieces, locales, 11, 40);
}

TEST(CaseMapping, LongAsciiRunsBesideContextRulesMatchIcuOnTheWholeText) {
    // Runs of ASCII long enough to be mapped a block at a time, ending just
    // before or inside a final sigma, a combining mark, a dotted I, an
    // expanding mapping, a surrogate pair or CR LF.
    const char16_t* const pieces[] = {u"The quick brown fox ",
                                      u"JUMPS over 12 lazy dogs",
                                      u"abcdefgh",
                                      u"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{",
                                      u"i",
                                      u"I",
                                      u"\u03a3",
                                      u"\u03c3 ",
                                      u"\u0301",
                                      u"\u0130",
                                      u"\u00df",
                                      u"\U0001F389",
                                      u"\U00010400",
                                      u"\r\n",
                                      u"\xd800",
                                      u"\u00e9t\u00e9"};
    const char* const locales[] = {"", "en_US", "tr", "lt", "el"};
    expectMapsAsIcuOnRandomTexts(pieces, locales, 23, 16);
}

TEST(CaseMapping, LargeTextsMappedInPartsMatchIcuOnTheWholeText) {
    // Texts large enough to be mapped in parts at the same time, made of
    // words with every contextual rule and, in some rounds, mappings that
    // change the length (which send the whole text the one-part way); one
    // text has no unit at which a part could start.
    const std::vector<QString> plain = {QStringLiteral("The quick brown fox "),
                                        QStringLiteral("jumps 12 "),
                                        QStringLiteral("\r\n"),
                                        QString::fromUtf16(u"\u039f\u0394\u039f\u03a3 "),
                                        QString::fromUtf16(u"\u03a3\u0301a "),
                                        QString::fromUtf16(u"i\u0307 I\u0300 "),
                                        QString::fromUtf16(u"\U00010400\U00010428 "),
                                        QString::fromUtf16(u"caf\u00e9 "),
                                        QString(QChar(0xD800)) + QChar(u' '),
                                        QStringLiteral("'s.")};
    const std::vector<QString> changing = {
        QString::fromUtf16(u"stra\u00dfe "), QString::fromUtf16(u"\u0149 "),
        QString::fromUtf16(u"\u0130stanbul "), QString::fromUtf16(u"\ufb00 ")};
    const char* const locales[] = {"", "tr", "el"};
    std::mt19937 random(8);
    for (int round = 0; round < 7; ++round) {
        QString text;
        if (round == 6) {
            text = QStringLiteral("abcdEFGH").repeated(90000);
        }
        while (text.size() < 700000) {
            text += plain[random() % plain.size()];
            if (round % 3 == 2 && random() % 5000 == 0) {
                text += changing[random() % changing.size()];
            }
        }
        for (const char* locale : locales) {
            ASSERT_TRUE(platform::uppercased(text, locale) == icuMapped(text, locale, true))
                << "round " << round << " " << locale;
            ASSERT_TRUE(platform::lowercased(text, locale) == icuMapped(text, locale, false))
                << "round " << round << " " << locale;
        }
    }
}

}  // namespace
