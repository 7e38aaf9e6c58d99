/*
 * Tests the detectors that find links, phone numbers, dates and street addresses in text. Each
 * kind is tested alone through its detect function, and several kinds together through a
 * DataDetector. Most cases are tables of DetectionCase rows. Each row goes through one detector,
 * and matchedTexts flattens the result into the matched substrings joined by "|", so the whole
 * expected result is one UTF-8 string. Other tests check the UTF-16 ranges and the address each
 * match stands for, long and repeated input, and a process exit during a search. They also check
 * that the phone library loads lazily and that the current locale changes regions and month names.
 * Fixtures that switch the locale hold a PinnedLocale for the length of each test.
 */
#include <gtest/gtest.h>
#include <link.h>

#include <QStringList>
#include <cstring>

#include "Platform/Text/DataDetector.h"
#include "Platform/Text/Locale.h"
#include "tests/support/ExitWhileReading.h"
#include "tests/support/PinnedLocale.h"

namespace {

using platform::DataMatch;
using platform::DataType;

// The matched parts of `text`, joined by "|" (no item holds one), as UTF-8
// so that a failure prints readable text.
std::string matchedTexts(const QString& text, const std::vector<DataMatch>& matches) {
    QStringList texts;
    for (const auto& match : matches) {
        // sliced reads the range as a UTF-16 offset and length, so a range counted in any other
        // unit would cut out the wrong text here.
        texts << text.sliced(match.range.location, match.range.length);
    }
    // With no matches the list is empty and the result is "", which is how the tables write that
    // nothing may be found.
    return texts.join(u'|').toStdString();
}

// Converts an expected char16_t literal the same way matchedTexts converts its result, so both
// sides of EXPECT_EQ are std::string in UTF-8.
std::string utf8(const char16_t* text) {
    return QString::fromUtf16(text).toStdString();
}

// Fixture for tests that call setCurrentLocale. gtest builds a fresh fixture for each test, so
// locale_ is constructed before each test body and destroyed after it.
class LocalePinned : public ::testing::Test {
private:
    support::PinnedLocale locale_;
};

// One table row: the input text and the expected matchedTexts result, where an empty string means
// nothing may be found.
struct DetectionCase {
    const char16_t* text;
    // The items found, joined by "|".
    const char16_t* found;
};

// Lets gtest print a failing row as its input text in UTF-8 rather than as a pointer.
std::ostream& operator<<(std::ostream& out, const DetectionCase& c) {
    return out << QString::fromUtf16(c.text).toStdString();
}

// ---- Links --------------------------------------------------------------------

class LinkDetection : public ::testing::TestWithParam<DetectionCase> {};

// Each row runs through detectLinks alone. Trailing punctuation, enclosing brackets and quotes
// must stay out of a match, while a bracket pair inside the path, as in Foo_(bar), stays in.
TEST_P(LinkDetection, FindsTheDocumentedForms) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(matchedTexts(text, platform::detectLinks(text)), utf8(GetParam().found));
}

// Rows that expect nothing list text that must not be taken for a link: file names, version
// numbers, mail addresses without a dotted domain, a bare scheme, and domains glued to a slash or
// underscore.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkDetection,
    ::testing::Values(DetectionCase{u"see https://example.com/a?b=c#d.", u"https://example.com/a?b=c#d"},
                      DetectionCase{u"(see example.com).", u"example.com"},
                      DetectionCase{u"www.example.org/path, and WWW.Test.COM",
                                    u"www.example.org/path|WWW.Test.COM"},
                      DetectionCase{u"ftp://host and file:///tmp/x", u"ftp://host|file:///tmp/x"},
                      DetectionCase{u"https://en.wikipedia.org/wiki/Foo_(bar)) next",
                                    u"https://en.wikipedia.org/wiki/Foo_(bar)"},
                      DetectionCase{u"<http://a.io/x>\"http://b.io\"", u"http://a.io/x|http://b.io"},
                      DetectionCase{u"docs.qt.io:8080/qt-6?x=1!", u"docs.qt.io:8080/qt-6?x=1"},
                      DetectionCase{u"write to john.doe@example.co.uk today", u"john.doe@example.co.uk"},
                      DetectionCase{u"mailto:Team@Example.org?", u"mailto:Team@Example.org"},
                      DetectionCase{u"notes.txt main.cc readme.md version 1.2.3 e.g. a.b", u""},
                      DetectionCase{u"user@localhost and foo@bar and http:// alone", u""},
                      DetectionCase{u"path/to/example.com and x_example.com and example.com_x", u""},
                      DetectionCase{u"https://例え.jp/パス and müller.de", u"https://例え.jp/パス|müller.de"},
                      DetectionCase{u"‘https://quoted.com’ «www.x.org»", u"https://quoted.com|www.x.org"},
                      DetectionCase{u"", u""}));

TEST(LinkDetection, ReportsUtf16RangesAndTheAddressEachLinkStandsFor) {
    const QString text = QString::fromUtf16(u"😀 example.com, a@b.io and HTTPS://X.ORG");
    const auto links = platform::detectLinks(text);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].range, (platform::TextRange{3, 11}));
    EXPECT_EQ(links[0].url, QStringLiteral("http://example.com"));
    EXPECT_EQ(links[1].range, (platform::TextRange{16, 6}));
    EXPECT_EQ(links[1].url, QStringLiteral("mailto:a@b.io"));
    EXPECT_EQ(links[2].url, QStringLiteral("HTTPS://X.ORG"));
    for (const auto& link : links) {
        EXPECT_EQ(link.type, DataType::Link);
    }
}

TEST(LinkDetection, FindsEveryOccurrenceOfARepeatedLink) {
    const QString text = QStringLiteral("a.io b a.io c a.io");
    // Repeats of the same link are each reported; none is merged into an earlier match.
    EXPECT_EQ(matchedTexts(text, platform::detectLinks(text)), "a.io|a.io|a.io");
}

// Links are searched on background threads (a command on a long note, the
// highlighting) that may still run while the process exits: the exit must
// not take the tables of known domains from under them.
TEST(LinkDetection, StaysUsableWhileTheProcessExits) {
    const QString text = QStringLiteral("see host.example.com, mail.example.org and notes.dev");
    // The lambda reports whether all three hosts were found, and the test expects exitWhileReading
    // to return an empty string.
    EXPECT_EQ(support::exitWhileReading([&text] { return platform::detectLinks(text).size() == 3; }, 40), "");
}

TEST(LinkDetection, ScansLongRunsWithoutSpacesInOnePass) {
    // A long run with no link in it and many closing brackets after a link
    // used to be the slow cases of naive scanners.
    const QString run(200000, u'a');
    // A run of 200000 letters holds no dot, so no link can be found in it.
    EXPECT_TRUE(platform::detectLinks(run).empty());
    const QString brackets = QStringLiteral("http://x.io/") + QString(200000, u')');
    const auto links = platform::detectLinks(brackets);
    ASSERT_EQ(links.size(), 1u);
    // The link is 12 units long and the 200000 closing brackets have no opening one, so an
    // expected length of 12 means every bracket is left out of the match.
    EXPECT_EQ(links[0].range.length, 12);
}

// ---- Phone numbers ------------------------------------------------------------

// Whether the phone-number library is mapped into this process.
bool phoneLibraryLoaded() {
    // dl_iterate_phdr calls the lambda once for each loaded object and stops at the first nonzero
    // return, which it passes back. A result of 1 therefore means some loaded object's path
    // contains "libphonenumber".
    return dl_iterate_phdr(
               [](dl_phdr_info* info, std::size_t, void*) {
                   return std::strstr(info->dlpi_name, "libphonenumber") != nullptr ? 1 : 0;
               },
               nullptr) != 0;
}

// Taken before main, ahead of any test that searches for a number.
const bool kPhoneLibraryLoadedAtStart = phoneLibraryLoaded();

TEST(PhoneNumberDetection, LoadsTheMatcherOnlyWhenATextIsFirstSearched) {
    // The snapshot is taken during static initialisation, so no test can have searched for a
    // number before it, whatever order the tests run in.
    EXPECT_FALSE(kPhoneLibraryLoadedAtStart);
    const QString text = QStringLiteral("call 650-253-0000");
    // The region passed is the one used to read numbers written without a country code.
    EXPECT_EQ(matchedTexts(text, platform::detectPhoneNumbers(text, "US")), "650-253-0000");
    EXPECT_TRUE(phoneLibraryLoaded());
}

TEST(PhoneNumberDetection, ListsIdenticalNumbersEachTime) {
    const QString text = QStringLiteral("call 650-253-0000 or 650-253-0000.");
    const auto numbers = platform::detectPhoneNumbers(text, "US");
    EXPECT_EQ(matchedTexts(text, numbers), "650-253-0000|650-253-0000");
    ASSERT_EQ(numbers.size(), 2u);
    // Two identical numbers give two matches, and the url is the number in international form with
    // a tel: scheme, +1 for region US.
    EXPECT_EQ(numbers[0].url, QStringLiteral("tel:+16502530000"));
    EXPECT_EQ(numbers[0].type, DataType::PhoneNumber);
}

TEST(PhoneNumberDetection, MapsByteOffsetsBackToUtf16ForNonAsciiText) {
    // "ä" and "€" take more UTF-8 bytes than UTF-16 units, the emoji two of each.
    const QString text = QString::fromUtf16(u"äää€ 😀 Ruf (650) 253-0000 an, oder +44 20 7031 3000 ✓");
    const auto numbers = platform::detectPhoneNumbers(text, "US");
    // The second number carries its own +44 country code, so it is found even though the region is
    // US.
    EXPECT_EQ(matchedTexts(text, numbers), "(650) 253-0000|+44 20 7031 3000");
}

TEST(PhoneNumberDetection, ReadsNationalNumbersOfTheGivenRegion) {
    const QString text = QString::fromUtf16(u"Büro: 030 12345678");
    // Under DE, a number starting with 0 is read as a national number. Under US, plain digit
    // groups such as 12345 and 2024 must not be taken for numbers.
    EXPECT_EQ(matchedTexts(text, platform::detectPhoneNumbers(text, "DE")), "030 12345678");
    EXPECT_TRUE(platform::detectPhoneNumbers(QStringLiteral("12345 and 2024"), "US").empty());
}

TEST(PhoneNumberDetection, FindsNumbersWhereverALongTextIsCutIntoPieces) {
    // Long texts reach the matcher in pieces; no number may be lost or split
    // at a piece boundary, wherever it falls.
    for (int padding = 990; padding < 1100; padding += 3) {
        // The padding runs from 990 to 1098 in steps of 3, which is 37 rounds, each shifting all
        // three numbers to new offsets in the text.
        const QString text = QString(padding, u'x') +
                             QStringLiteral(" call (650) 253-0000 ext. 12 or 650 253 0000 ") +
                             QString(300, u'y') + QStringLiteral(" then 415-555-0123 please");
        const auto numbers = platform::detectPhoneNumbers(text, "US");
        ASSERT_EQ(numbers.size(), 3u) << padding;
        // " call " is six units, so "(650)" begins at padding + 6.
        EXPECT_EQ(numbers[0].range.location, padding + 6);
        EXPECT_EQ(numbers[0].url, QStringLiteral("tel:+16502530000"));
        EXPECT_EQ(numbers[1].url, QStringLiteral("tel:+16502530000"));
        EXPECT_EQ(numbers[2].url, QStringLiteral("tel:+14155550123"));
    }
    QString lines;
    for (int i = 0; i < 500; ++i) {
        lines += QStringLiteral("line %1: dial 650-253-0000 today\n").arg(i);
    }
    // Each of the 500 lines holds one number; the line counter before each colon must not be read
    // as a number.
    EXPECT_EQ(platform::detectPhoneNumbers(lines, "US").size(), 500u);
}

TEST(PhoneNumberDetection, SurvivesUnpairedSurrogates) {
    QString text = QStringLiteral("x 650-253-0000");
    // The lone high surrogate at offset 0 is followed by "x" at 1 and a space at 2, so the 12-unit
    // number must be reported starting at 3.
    text.prepend(QChar(0xD800));
    const auto numbers = platform::detectPhoneNumbers(text, "US");
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].range, (platform::TextRange{3, 12}));
}

class PhoneRegion : public LocalePinned {};

TEST_F(PhoneRegion, ComesFromTheCurrentLocale) {
    // Expects US before any change, under the locale that PinnedLocale leaves in place. A locale
    // without a territory, such as "fr", still yields a region: FR.
    EXPECT_EQ(platform::currentPhoneRegion(), "US");
    platform::setCurrentLocale("de_DE");
    EXPECT_EQ(platform::currentPhoneRegion(), "DE");
    platform::setCurrentLocale("fr");
    EXPECT_EQ(platform::currentPhoneRegion(), "FR");
}

// ---- Dates --------------------------------------------------------------------

class DateDetection : public ::testing::TestWithParam<DetectionCase> {
private:
    // This fixture derives from TestWithParam, so it holds its own PinnedLocale the way
    // LocalePinned does, and every row reads date words in the same locale.
    support::PinnedLocale locale_;
};

TEST_P(DateDetection, FindsTheDocumentedForms) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(matchedTexts(text, platform::detectDates(text)), utf8(GetParam().found));
}

// A time and a date joined by "at" or "on" form one match. Invalid months, days or hours, bare
// numbers, and words that merely begin like "am" must give nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DateDetection,
    ::testing::Values(
        DetectionCase{u"Meet on March 5, 2024 at 10:30 am.", u"March 5, 2024 at 10:30 am"},
        DetectionCase{u"Build 2024-03-05T10:30:00Z and 2024-12-31", u"2024-03-05T10:30:00Z|2024-12-31"},
        DetectionCase{u"due 3/5/2024, 31.12.2023 or 2024/03/05", u"3/5/2024|31.12.2023|2024/03/05"},
        DetectionCase{u"Tue, Mar. 5th, 2024 and 5th of March", u"Tue, Mar. 5th, 2024|5th of March"},
        DetectionCase{u"in March 2024 or 5 june", u"March 2024|5 june"},
        DetectionCase{u"see you tomorrow or next Friday", u"tomorrow|next Friday"},
        DetectionCase{u"at 5pm, 5 p.m. or noon; 23:59:59", u"5pm|5 p.m.|noon|23:59:59"},
        DetectionCase{u"10:30 on 2024-03-05", u"10:30 on 2024-03-05"},
        DetectionCase{u"13/13/2024 25:99 1.2.3 5 amazing 12345 2024-13-01", u""},
        DetectionCase{u"I may go to the market on Sunday", u"Sunday"}, DetectionCase{u"", u""}));

class LocaleDateDetection : public LocalePinned {};

TEST_F(LocaleDateDetection, KnowsTheMonthNamesOfTheCurrentLocale) {
    platform::setCurrentLocale("de_DE");
    const QString text = QString::fromUtf16(u"Am 5. März 2024 und am Freitag");
    // After switching to German, "März" counts as a month and "Freitag" as a weekday.
    EXPECT_EQ(matchedTexts(text, platform::detectDates(text)), utf8(u"5. März 2024|Freitag"));
}

// ---- Addresses ----------------------------------------------------------------

class AddressDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(AddressDetection, FindsTheDocumentedForms) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(matchedTexts(text, platform::detectAddresses(text)), utf8(GetParam().found));
}

// Rows cover US street, city, state and ZIP forms on one or several lines, British postcodes, and
// German and French street forms. House numbers followed by words that are no street kind, as in
// the last rows, give no match.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressDetection,
    ::testing::Values(
        DetectionCase{u"Visit 1600 Amphitheatre Parkway, Mountain View, CA 94043 today",
                      u"1600 Amphitheatre Parkway, Mountain View, CA 94043"},
        DetectionCase{u"Send it to\n123 Main St\nSpringfield, IL 62704-1234\nThanks",
                      u"123 Main St\nSpringfield, IL 62704-1234"},
        DetectionCase{u"12 North Elm Street, Apt 4 is ours", u"12 North Elm Street, Apt 4"},
        DetectionCase{u"1 Infinite Loop, Cupertino, CA 95014", u"1 Infinite Loop, Cupertino, CA 95014"},
        DetectionCase{u"Meet at 200 Lancaster Pike or 9 Mill Path", u"200 Lancaster Pike|9 Mill Path"},
        DetectionCase{u"40 Harbor Point Rd and 5 Oak Pt", u"40 Harbor Point Rd|5 Oak Pt"},
        DetectionCase{u"3 Town Center, Reston, VA 20190 or 8 Town Center Dr",
                      u"3 Town Center, Reston, VA 20190|8 Town Center Dr"},
        DetectionCase{u"At 7 Gulf Fwy, 88 Jersey Turnpike, 12 Bay Causeway and 9 Long Expy",
                      u"7 Gulf Fwy|88 Jersey Turnpike|12 Bay Causeway|9 Long Expy"},
        DetectionCase{u"Wir wohnen in der Hauptstraße 5, 10115 Berlin.", u"Hauptstraße 5, 10115 Berlin"},
        DetectionCase{u"Bureau: 12 rue de la Paix, 75002 Paris", u"12 rue de la Paix, 75002 Paris"},
        // A direction after the street, a city, its state and ZIP: one address.
        DetectionCase{u"1600 Pennsylvania Ave NW, Washington, DC 20500",
                      u"1600 Pennsylvania Ave NW, Washington, DC 20500"},
        DetectionCase{u"Mail 350 Fifth Avenue, New York, NY 10118 and 77 Main St. S\nBoston, MA 02110",
                      u"350 Fifth Avenue, New York, NY 10118|77 Main St. S\nBoston, MA 02110"},
        // British: a city and a postcode.
        DetectionCase{u"Write to 10 Downing Street, London SW1A 2AA.", u"10 Downing Street, London SW1A 2AA"},
        DetectionCase{u"221B Baker Street\nLondon\nNW1 6XE", u"221B Baker Street\nLondon\nNW1 6XE"},
        DetectionCase{u"12 Oxford Road, Manchester, M1 5QA or 4 Kings Road, Reading RG1 3AR",
                      u"12 Oxford Road, Manchester, M1 5QA|4 Kings Road, Reading RG1 3AR"},
        // German streets named without a street word.
        DetectionCase{u"Wir tagen im Platz der Republik 1, 11011 Berlin.",
                      u"Platz der Republik 1, 11011 Berlin"},
        DetectionCase{u"Unter den Linden 77\n10117 Berlin und Am Kupfergraben 6, 10117 Berlin",
                      u"Unter den Linden 77\n10117 Berlin|Am Kupfergraben 6, 10117 Berlin"},
        DetectionCase{u"Kapitel 5, 12345 W\u00f6rter; Seite 20, 10115 Berlin", u""},
        DetectionCase{u"I have 3 big dogs. Bring 5 apples. Room 12 Dr", u""}, DetectionCase{u"", u""}));

// Streets named by their words are looked for only around postal codes: the
// part searched must neither miss one far into a text nor take a word cut
// at its start for a whole one.
TEST(AddressDetection, FindsStreetsNamedByTheirWordsAnywhereInALongText) {
    const QString address = QString::fromUtf16(u"Am Kupfergraben 6, 10117 Berlin");
    const QString filler = QString(300, u'x');
    // Two copies of the address lie 300 filler units apart; the second must be found as well as
    // the first.
    const QString apart = filler + u' ' + address + u' ' + filler + u' ' + address;
    EXPECT_EQ(matchedTexts(apart, platform::detectAddresses(apart)),
              (address + u'|' + address).toStdString());
    // A part that would start at "Am" inside "xAm": the street is as long
    // as the room searched before the postal code.
    const QString glued = QStringLiteral("xAm K") + QString(114, u'a') + QStringLiteral(" 6, 10117 Berlin");
    // The whole text must yield nothing: no cut of the letters after "xAm" may pass for a street
    // name.
    EXPECT_EQ(matchedTexts(glued, platform::detectAddresses(glued)), "");
}

// ---- Several kinds at once ----------------------------------------------------

TEST(DataDetector, ListsItemsOfSeveralKindsInTextOrderWithoutOverlaps) {
    const QString text = QStringLiteral("On 2024-03-05 call 650-253-0000 or see example.com");
    const platform::DataDetector detector(DataType::Link | DataType::PhoneNumber | DataType::Date, "US");
    // Three kinds are requested, and the matches come back ordered by where they start, whichever
    // kind found each one.
    const auto matches = detector.matches(text);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].type, DataType::Date);
    EXPECT_EQ(matches[1].type, DataType::PhoneNumber);
    EXPECT_EQ(matches[2].type, DataType::Link);
    EXPECT_EQ(matchedTexts(text, matches), "2024-03-05|650-253-0000|example.com");
}

TEST(DataDetector, FindsOnlyTheRequestedKinds) {
    const QString text = QStringLiteral("2024-03-05 example.com");
    // The cast gives a mask holding only the Link flag, so the date at the start of the text is
    // left out.
    const auto matches = platform::DataDetector(static_cast<unsigned>(DataType::Link)).matches(text);
    EXPECT_EQ(matchedTexts(text, matches), "example.com");
}

}  // namespace
