#include <QStringList>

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
    const QString city = kNameWord + u"(?:[ \\t]+"_s + kNameWord + u"){0,3}"_s;
    const QString zip = u"[0-9]{5}(?:-[0-9]{4})?"_s;
    // The street runs to the last suffix among its words, so a suffix inside
    // the name ("Harbor Point Rd", "Town Center Dr") does not cut it short.
    const QString northAmerican =
        u"\\b[0-9]{1,6}[A-Z]?[ \\t]+(?:(?:"_s + kNameWord + u"|[0-9]{1,3}(?:st|nd|rd|th))[ \\t]+){1,5}"_s +
        streetSuffix + u"(?![\\p{L}\\d])\\.?"_s + unit + u"(?:"_s + kLineBreak + city +
        u"(?:,[ \\t]*|[ \\t]+)(?:[A-Z]{2}(?:[ \\t]+"_s + zip + u")?|"_s + zip + u")(?![\\p{L}\\d]))?"_s;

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

}  // namespace

std::vector<DataMatch> detectAddresses(QStringView text) {
    std::vector<DataMatch> found;
    for (const QString& pattern : addressPatterns()) {
        if (const auto compiled = RegularExpression::make(pattern)) {
            appendMatches(*compiled, text, DataType::Address, found);
        }
    }
    keepFirstOfOverlapping(found);
    return found;
}

}  // namespace platform
