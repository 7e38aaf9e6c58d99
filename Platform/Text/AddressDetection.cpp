#include <QStringList>
#include <algorithm>
#include <optional>

#include "Platform/Text/DataDetector.h"
#include "Platform/Text/DataMatching.h"

using namespace Qt::Literals::StringLiterals;

namespace platform {

namespace {

// A capitalised word of a street or city name ("Main", "O'Neil"); a final
// dot only where another name word follows ("St. Louis"), so the full stop
// after an address is not taken into it.
const QString kNameWord = u"\\p{Lu}[\\p{L}'\u2019-]*(?:\\.(?=[ \\t]+\\p{Lu}))?"_s;
// What may separate the street line from the city line.
const QString kLineBreak = u"(?:,[ \\t]*|[ \\t]*\\r?\\n[ \\t]*)"_s;

QStringList addressPatterns() {
    const QString streetSuffix =
        u"(?i:street|st|avenue|ave|road|rd|boulevard|blvd|lane|ln|drive|dr|court|ct|place|pl|way|terrace|"_s
        u"ter|parkway|pkwy|highway|hwy|square|sq|circle|cir|trail|trl|alley|plaza|row|crescent|close|loop|"_s
        u"path|pike|point|pt|center|ctr|expressway|expy|freeway|fwy|turnpike|tpke|causeway|cswy)"_s;
    const QString unit =
        u"(?:,?[ \\t]+(?:(?i:apt|apartment|suite|ste|unit|floor|fl|room|rm)\\.?[ \\t]*|#[ \\t]*)[\\w-]+)?"_s;
    // A quarter of the city after the street ("Ave NW", "Main St. S").
    const QString direction = u"(?:[ \\t]+(?:[NS][EW]?|[EW])(?![\\p{L}\\d]))?"_s;
    const QString city = kNameWord + u"(?:[ \\t]+"_s + kNameWord + u"){0,3}"_s;
    const QString zip = u"[0-9]{5}(?:-[0-9]{4})?"_s;
    // A British postcode: outward and inward code ("SW1A 2AA", "M1 5QA").
    const QString postcode = u"[A-Z]{1,2}[0-9][A-Z0-9]?[ \\t]+[0-9][A-Z]{2}"_s;
    // The street runs to the last suffix among its words, so a suffix inside
    // the name ("Harbor Point Rd", "Town Center Dr") does not cut it short.
    // The city ends in a state and/or a ZIP code, or in a postcode, which
    // may stand on a line of its own.
    const QString northAmerican =
        u"\\b[0-9]{1,6}[A-Z]?[ \\t]+(?:(?:"_s + kNameWord + u"|[0-9]{1,3}(?:st|nd|rd|th))[ \\t]+){1,5}"_s +
        streetSuffix + u"(?![\\p{L}\\d])\\.?"_s + direction + unit + u"(?:"_s + kLineBreak + city +
        u"(?:(?:,[ \\t]*|[ \\t]+)(?:[A-Z]{2}(?:[ \\t]+"_s + zip + u")?|"_s + zip + u")|(?:"_s + kLineBreak +
        u"|[ \\t]+)"_s + postcode + u")(?![\\p{L}\\d]))?"_s;

    const QString streetEnding = u"(?i:straße|strasse|str\\.|weg|gasse|platz|allee|ring|damm)"_s;
    const QString centralEuropean =
        u"\\b(?:\\p{Lu}[\\p{L}-]*"_s + streetEnding + u"|(?:"_s + kNameWord + u"[ \\t]+){1,3}"_s +
        streetEnding + u")[ \\t]+[0-9]{1,5}[a-zA-Z]?(?![\\p{L}\\d])"_s + kLineBreak +
        u"(?:[A-Z]{1,2}-)?[0-9]{4,5}[ \\t]+"_s + kNameWord + u"(?:[ \\t]+"_s + kNameWord + u")?"_s;

    const QString french =
        u"\\b[0-9]{1,5}(?:[ \\t]*(?:bis|ter))?,?[ \\t]+"_s
        u"(?i:rue|avenue|boulevard|place|chemin|quai|impasse)(?:[ \\t]+[\\p{L}'\u2019-]+){1,6}?"_s +
        kLineBreak + u"[0-9]{5}[ \\t]+"_s + kNameWord + u"(?:[ \\t-]+"_s + kNameWord + u")?"_s;
    return {northAmerican, centralEuropean, french};
}

// German streets whose name is not one word ending in a street word: a
// street word with an article ("Platz der Republik", "Allee der
// Kosmonauten"), or a preposition ("Unter den Linden", "Am Kupfergraben"),
// then one or two names. Only a postal code and a city after the house
// number tell such a name from other capitalised words and a number.
const QString& germanNamedStreetPattern() {
    static const QString article = u"(?:der|die|das|den|dem|des)"_s;
    static const QString pattern =
        u"\\b(?:(?:Am|An|Auf|Im|In|Zum|Zur|Vom|Von|Unter|Hinter|Vor|Bei)(?:[ \\t]+"_s + article +
        u")?|(?:Platz|Straße|Strasse|Allee|Ring|Weg|Ufer|Damm|Markt|Brücke|Tor|Hof|Garten|Park|"_s
        u"Promenade|Chaussee|Gasse|Steig|Pfad|Kai)[ \\t]+"_s +
        article + u")(?:[ \\t]+"_s + kNameWord + u"){1,2}[ \\t]+[0-9]{1,5}[a-zA-Z]?(?![\\p{L}\\d])"_s +
        kLineBreak + u"[0-9]{5}[ \\t]+"_s + kNameWord + u"(?:[ \\t]+"_s + kNameWord + u")?"_s;
    return pattern;
}

// Room enough before a postal code for the longest such street and its
// house number, and after it for the city.
constexpr qsizetype kStreetRoom = 120;
constexpr qsizetype kCityRoom = 80;

bool isBlank(QChar unit) {
    return unit == u' ' || unit == u'\t';
}

// Where a five-digit postal code follows ", " or a line break: the address
// of a German street named by its words ends there. A whole search of a
// long text for such streets costs as much as any other form's search, so
// only the text around these few places is searched.
std::vector<TextRange> postalCodePlaces(QStringView text) {
    std::vector<TextRange> places;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != u',' && text[at] != u'\n') {
            continue;
        }
        qsizetype code = at + 1;
        while (code < text.size() && isBlank(text[code])) {
            ++code;
        }
        qsizetype end = code;
        while (end < text.size() && end - code < 6 && text[end] >= u'0' && text[end] <= u'9') {
            ++end;
        }
        if (end - code == 5 && end < text.size() && isBlank(text[end])) {
            places.push_back({at, end - at});
        }
    }
    return places;
}

void appendGermanNamedStreets(QStringView text, std::vector<DataMatch>& found) {
    static const std::optional<RegularExpression> compiled =
        RegularExpression::make(germanNamedStreetPattern());
    if (!compiled) {
        return;
    }
    // Parts around places close together overlap; an address found in two
    // of them is kept once.
    for (const TextRange& place : postalCodePlaces(text)) {
        qsizetype start = std::max<qsizetype>(0, place.location - kStreetRoom);
        // The part starts after a blank or a line break, so that a word cut
        // at its start cannot pass for a whole one.
        while (start > 0 && start < place.location && !text[start - 1].isSpace()) {
            ++start;
        }
        const qsizetype end = std::min(text.size(), place.end() + kCityRoom);
        std::vector<DataMatch> inPart;
        appendMatches(*compiled, text.sliced(start, end - start), DataType::Address, inPart);
        for (DataMatch& match : inPart) {
            match.range.location += start;
            found.push_back(std::move(match));
        }
    }
}

}  // namespace

std::vector<DataMatch> detectAddresses(QStringView text) {
    std::vector<DataMatch> found;
    for (const QString& pattern : addressPatterns()) {
        if (const auto compiled = RegularExpression::make(pattern)) {
            appendMatches(*compiled, text, DataType::Address, found);
        }
    }
    appendGermanNamedStreets(text, found);
    keepFirstOfOverlapping(found);
    return found;
}

}  // namespace platform
