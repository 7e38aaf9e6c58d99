#include <gtest/gtest.h>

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

}  // namespace
