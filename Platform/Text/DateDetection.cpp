#include <unicode/dtfmtsym.h>

#include <QStringList>
#include <algorithm>

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/DataDetector.h"
#include "Platform/Text/DataMatching.h"
#include "Platform/Text/IcuText.h"

using namespace Qt::Literals::StringLiterals;

namespace platform {

namespace {

// Appends the locale's names of one kind (months or weekdays; wide, and
// abbreviated unless `wideOnly`) so texts in the user's language are found as
// well as English ones.
void appendLocaleNames(QStringList& names, bool months, bool wideOnly) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(localeOrCurrent(nullptr), status);
    if (U_FAILURE(status)) {
        return;
    }
    for (const auto width : {icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED}) {
        if (wideOnly && width != icu::DateFormatSymbols::WIDE) {
            continue;
        }
        int32_t count = 0;
        const icu::UnicodeString* list =
            months ? symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, width)
                   : symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, width);
        for (int32_t i = 0; i < count; ++i) {
            QString name = toQString(list[i]);
            if (name.endsWith(u'.')) {
                name.chop(1);
            }
            if (!name.isEmpty()) {
                names << name;
            }
        }
    }
}

// An alternation of `names`, longest first so "march" is tried before "mar".
QString alternation(QStringList names) {
    names.removeDuplicates();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList escaped;
    for (const QString& name : names) {
        escaped << RegularExpression::escapedPattern(name);
    }
    return QStringLiteral("(?:") + escaped.join(u'|') + u')';
}

struct DatePatterns {
    std::vector<RegularExpression> dates;
    std::vector<RegularExpression> times;
};

DatePatterns makePatterns() {
    QStringList months = {u"january"_s,  u"february"_s, u"march"_s,  u"april"_s,     u"may"_s,
                          u"june"_s,     u"july"_s,     u"august"_s, u"september"_s, u"october"_s,
                          u"november"_s, u"december"_s, u"jan"_s,    u"feb"_s,       u"mar"_s,
                          u"apr"_s,      u"jun"_s,      u"jul"_s,    u"aug"_s,       u"sep"_s,
                          u"sept"_s,     u"oct"_s,      u"nov"_s,    u"dec"_s};
    QStringList weekdays = {u"monday"_s, u"tuesday"_s,  u"wednesday"_s, u"thursday"_s,
                            u"friday"_s, u"saturday"_s, u"sunday"_s};
    QStringList fullWeekdays = weekdays;
    weekdays << u"mon"_s << u"tue"_s << u"tues"_s << u"wed"_s << u"thu"_s << u"thur"_s << u"thurs"_s
             << u"fri"_s << u"sat"_s << u"sun"_s;
    appendLocaleNames(months, true, false);
    appendLocaleNames(weekdays, false, false);
    appendLocaleNames(fullWeekdays, false, true);

    const QString month = alternation(months) + u"(?!\\p{L})\\.?"_s;
    const QString weekday = alternation(weekdays) + u"(?!\\p{L})\\.?"_s;
    const QString fullWeekday = alternation(fullWeekdays) + u"(?!\\p{L})"_s;
    const QString day = u"(?:3[01]|[12][0-9]|0?[1-9])(?:st|nd|rd|th)?(?![\\p{L}\\d])"_s;
    const QString year = u"[12][0-9]{3}(?!\\d)"_s;
    const QString monthNumber = u"(?:1[0-2]|0?[1-9])"_s;
    const QString dayNumber = u"(?:3[01]|[12][0-9]|0?[1-9])"_s;
    const QString clock = u"(?:[01]?[0-9]|2[0-3]):[0-5][0-9](?::[0-5][0-9](?:\\.[0-9]+)?)?"_s;

    const QStringList datePatterns = {
        // ISO 8601 date, optionally with a time and zone.
        u"(?<![\\d-])[12][0-9]{3}-"_s + monthNumber + u'-' + dayNumber + u"(?:T"_s + clock +
            u"(?:Z|[+-][0-9]{2}:?[0-9]{2})?)?(?![\\d-])"_s,
        // Numeric day and month in either order with the same separator twice.
        u"(?<![\\d./-])(?:"_s + monthNumber + u"([/.-])"_s + dayNumber + u"\\1|"_s + dayNumber +
            u"([/.-])"_s + monthNumber + u"\\2)(?:[0-9]{4}|[0-9]{2})(?![\\d]|[./-]\\d)"_s,
        u"(?<![\\d./-])[12][0-9]{3}/"_s + monthNumber + u'/' + dayNumber + u"(?![\\d]|[./-]\\d)"_s,
        // "Tue, March 5th, 2024", "March 5".
        u"\\b(?:"_s + weekday + u",?\\s+)?"_s + month + u"\\s+"_s + day + u"(?:,?\\s+"_s + year + u")?"_s,
        // "5 March 2024", "5th of March".
        u"\\b(?:"_s + weekday + u",?\\s+)?"_s + day + u"\\.?(?:\\s+of)?\\s+"_s + month + u"(?:,?\\s+"_s +
            year + u")?"_s,
        // "March 2024".
        u"\\b"_s + month + u",?\\s+"_s + year,
        u"\\b(?:today|tonight|tomorrow|yesterday)\\b"_s,
        u"\\b(?:(?:next|last|this)\\s+)?"_s + fullWeekday,
    };
    const QStringList timePatterns = {
        u"(?<![\\d:.])"_s + clock + u"(?:\\s*[ap](?:\\.m\\.|m\\b))?(?![\\d]|:\\d)"_s,
        u"(?<![\\d:.])(?:1[0-2]|0?[1-9])\\s*[ap](?:\\.m\\.|m\\b)"_s,
        u"\\b(?:noon|midnight)\\b"_s,
    };
    DatePatterns patterns;
    for (const QString& pattern : datePatterns) {
        if (auto compiled = RegularExpression::make(pattern, RegularExpression::CaseInsensitive)) {
            patterns.dates.push_back(std::move(*compiled));
        }
    }
    for (const QString& pattern : timePatterns) {
        if (auto compiled = RegularExpression::make(pattern, RegularExpression::CaseInsensitive)) {
            patterns.times.push_back(std::move(*compiled));
        }
    }
    return patterns;
}

bool isBlank(QStringView text) {
    return CharacterSet::whitespaces().containsAll(text) && !text.isEmpty();
}

// True when `gap` may stand between a date and the time that follows it, or
// (timeFirst) between a time and the date that follows it.
bool joinsDateAndTime(QStringView gap, bool timeFirst) {
    if (gap.isEmpty() || gap.size() > 8) {
        return false;
    }
    if (isBlank(gap)) {
        return true;
    }
    QStringView word = gap;
    if (!timeFirst && word.startsWith(u',')) {
        word = word.sliced(1);
        if (word.isEmpty() || isBlank(word)) {
            return true;
        }
    }
    const QString inner = word.trimmed().toString().toLower();
    const bool surrounded = !word.isEmpty() && CharacterSet::whitespaces().contains(word.front().unicode()) &&
                            CharacterSet::whitespaces().contains(word.back().unicode());
    return surrounded && inner == (timeFirst ? u"on"_s : u"at"_s);
}

}  // namespace

std::vector<DataMatch> detectDates(QStringView text) {
    struct Found {
        TextRange range;
        bool isTime;
    };
    const DatePatterns patterns = makePatterns();
    std::vector<Found> found;
    const auto collect = [&](const std::vector<RegularExpression>& list, bool isTime) {
        for (const auto& pattern : list) {
            pattern.enumerateMatches(text, [&](const RegexMatch& match) {
                if (match.range().length > 0) {
                    found.push_back({match.range(), isTime});
                }
                return true;
            });
        }
    };
    collect(patterns.dates, false);
    collect(patterns.times, true);
    keepFirstOfOverlapping(found, [](const Found& item) -> const TextRange& { return item.range; });

    std::vector<DataMatch> dates;
    for (std::size_t i = 0; i < found.size(); ++i) {
        TextRange range = found[i].range;
        if (i + 1 < found.size() && found[i].isTime != found[i + 1].isTime) {
            const TextRange& next = found[i + 1].range;
            if (joinsDateAndTime(text.sliced(range.end(), next.location - range.end()), found[i].isTime)) {
                range.length = next.end() - range.location;
                ++i;
            }
        }
        dates.push_back({DataType::Date, range, {}});
    }
    return dates;
}

}  // namespace platform
