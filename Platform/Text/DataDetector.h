#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <vector>

#include "Platform/Text/TextRange.h"

namespace platform {

// Finding structured items in free text: links, phone numbers, dates and
// postal addresses. Every range counts UTF-16 units of the searched text.
// Detection is heuristic by nature; what each kind finds is listed below, and
// nothing outside these forms is reported.
//
// Links (DataType::Link)
//   - "scheme://rest", for any scheme of letters, digits, "+", "." and "-" that
//     starts with a letter and is not glued to a preceding letter or digit
//     ("https://example.com/a?b=c#d", "ftp://host", "file:///tmp/x").
//   - "mailto:" followed by an e-mail address.
//   - A host that starts with "www." followed by at least one more label, in
//     any case ("www.example.org", "WWW.Example.COM/path").
//   - A bare host whose last label is a known top-level domain
//     (kKnownTopLevelDomains below; "example.com", "docs.qt.io/qt-6"). Names
//     that look like files ("notes.txt", "main.cc", "readme.md") are not
//     links because their endings are not on the list.
//   - An e-mail address: a local part of letters, digits and "._%+-", "@", and
//     a host of at least two labels whose last label is two or more letters.
//     Its url is "mailto:" + the address.
//   A host or "www." form may carry a ":port" and a path, query or fragment
//   starting with "/", "?" or "#". A link ends at white space, a control
//   character, one of < > " ` or a typographic quote; trailing ". , : ; ! ? ' *"
//   and closing brackets that have no opening partner inside the link are
//   left out, so "(see example.com)." finds "example.com".
//
// Phone numbers (DataType::PhoneNumber)
//   Numbers that libphonenumber's matcher accepts as valid for the region
//   (international numbers with "+" for any region; national numbers for the
//   region: "(650) 253-0000", "650-253-0000", "+44 20 7031 3000"). Each
//   occurrence is reported, also when the same number occurs twice.
//
// Dates and times (DataType::Date); month and weekday names are English or
// the current locale's, matched in any case:
//   - ISO dates "2024-03-05", optionally with a time "2024-03-05T10:30:00Z".
//   - Numeric dates "3/5/2024", "05.03.24", "2024/03/05" that are valid as
//     month/day or day/month.
//   - Named months with a day: "March 5", "Mar. 5th, 2024", "5 March 2024",
//     "5. März 2024",
//     "5th of March", each optionally after a weekday ("Tue, March 5");
//     a named month with a year: "March 2024".
//   - Relative days: "today", "tonight", "tomorrow", "yesterday", full weekday
//     names optionally after "next", "last" or "this" ("next Friday").
//   - Times: "10:30", "10:30:15", "10:30 pm", "5pm", "5 p.m.", "noon",
//     "midnight" (hours and minutes checked for range).
//   A date followed by a time (joined by white space, ", " or " at ") or a
//   time followed by a date (joined by white space or " on ") is one match.
//
// Postal addresses (DataType::Address); words are capitalised unless noted:
//   - North American: a house number, one to five words and a street suffix
//     ("Street", "St", "Avenue", "Ave", "Road", "Rd", "Boulevard", "Blvd",
//     "Lane", "Ln", "Drive", "Dr", "Court", "Ct", "Place", "Pl", "Way", …),
//     an optional quarter ("NW", "S"), an optional unit (", Apt 4",
//     " Suite 200", " #5"), then optionally, after ", " or a line break, a
//     city with a two-letter state and/or a ZIP code
//     ("1600 Pennsylvania Ave NW, Washington, DC 20500").
//   - British: the same street and city followed by a postcode, after a
//     space, ", " or a line break ("10 Downing Street, London SW1A 2AA").
//   - Central European: a street word ending in "straße", "strasse", "str.",
//     "weg", "gasse", "platz", "allee", "ring" or "damm" (or such a word on its
//     own after a name: "Am Platz"), a house number, then, after ", " or a
//     line break, a four- or five-digit postal code and a city
//     ("Hauptstraße 5, 10115 Berlin").
//   - German streets without such a word: one or two name words after a
//     preposition ("Unter den Linden", "Am Kupfergraben") or after a name
//     with an article ("Platz der Republik"), a house number, and always a
//     five-digit postal code and a city ("Platz der Republik 1, 11011 Berlin").
//   - French: a house number, "rue", "avenue", "boulevard", "place", "chemin",
//     "quai" or "impasse" with up to six further words, and a five-digit
//     postal code with a city after ", " or a line break
//     ("12 rue de la Paix, 75002 Paris").

enum class DataType : unsigned {
    Date = 1u << 3,
    Address = 1u << 4,
    Link = 1u << 5,
    PhoneNumber = 1u << 11,
};

constexpr unsigned operator|(DataType a, DataType b) {
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr unsigned operator|(unsigned a, DataType b) {
    return a | static_cast<unsigned>(b);
}

// One item found.
struct DataMatch {
    DataType type = DataType::Link;
    TextRange range;
    // Links: the address the match stands for ("http://" added to "www." and
    // bare hosts, "mailto:" to e-mail addresses; scheme forms as written).
    // Phone numbers: "tel:" and the number in international form. Otherwise empty.
    QString url;
};

// The top-level domains that make a bare host a link (lowercase).
extern const std::vector<std::string> kKnownTopLevelDomains;

// A detector for one or more kinds (DataType values combined with "|").
class DataDetector {
public:
    // `phoneRegion` is the two-letter region whose national phone numbers are
    // recognised; empty means the current locale's region (see Locale.h).
    explicit DataDetector(unsigned types, std::string phoneRegion = {});

    // Every item of the requested kinds, in text order. Where items of
    // different kinds overlap, the one that starts first (then the longer)
    // is kept.
    std::vector<DataMatch> matches(QStringView text) const;

private:
    unsigned types_;
    std::string phoneRegion_;
};

// The detectors one kind at a time (each result in text order, without overlaps).
std::vector<DataMatch> detectLinks(QStringView text);
std::vector<DataMatch> detectPhoneNumbers(QStringView text, const std::string& region = {});
std::vector<DataMatch> detectDates(QStringView text);
std::vector<DataMatch> detectAddresses(QStringView text);

// The region of the current locale ("US" for "en_US"; likely subtags fill in a
// locale without one), "US" when none can be found.
std::string currentPhoneRegion();

}  // namespace platform
