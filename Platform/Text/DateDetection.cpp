#include <unicode/dtfmtsym.h>

#include <QSet>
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
    // Forms with a month, weekday or relative-day name; run only near such a name.
    std::vector<RegularExpression> named;
    // Forms of digits, and relative days ("tomorrow"); run over the whole text.
    std::vector<RegularExpression> wholeText;
    std::vector<RegularExpression> times;
    // Every month and weekday name, lowercased.
    QSet<QString> names;
};

std::vector<RegularExpression> compiled(const QStringList& patterns) {
    std::vector<RegularExpression> list;
    for (const QString& pattern : patterns) {
        if (auto expression = RegularExpression::make(pattern, RegularExpression::CaseInsensitive)) {
            list.push_back(std::move(*expression));
        }
    }
    return list;
}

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

    const QStringList wholeTextPatterns = {
        // ISO 8601 date, optionally with a time and zone.
        u"(?<![\\d-])[12][0-9]{3}-"_s + monthNumber + u'-' + dayNumber + u"(?:T"_s + clock +
            u"(?:Z|[+-][0-9]{2}:?[0-9]{2})?)?(?![\\d-])"_s,
        // Numeric day and month in either order with the same separator twice.
        u"(?<![\\d./-])(?:"_s + monthNumber + u"([/.-])"_s + dayNumber + u"\\1|"_s + dayNumber +
            u"([/.-])"_s + monthNumber + u"\\2)(?:[0-9]{4}|[0-9]{2})(?![\\d]|[./-]\\d)"_s,
        u"(?<![\\d./-])[12][0-9]{3}/"_s + monthNumber + u'/' + dayNumber + u"(?![\\d]|[./-]\\d)"_s,
        u"\\b(?:today|tonight|tomorrow|yesterday)\\b"_s,
    };
    // One expression for every named form, so each window is searched once.
    // At any place the longer forms are tried first.
    const QStringList namedForms = {
        // "Tue, March 5th, 2024", "March 5".
        u"(?:"_s + weekday + u",?\\s+)?"_s + month + u"\\s+"_s + day + u"(?:,?\\s+"_s + year + u")?"_s,
        // "5 March 2024", "5th of March".
        u"(?:"_s + weekday + u",?\\s+)?"_s + day + u"\\.?(?:\\s+of)?\\s+"_s + month + u"(?:,?\\s+"_s + year +
            u")?"_s,
        // "March 2024".
        month + u",?\\s+"_s + year,
        // "next Friday".
        u"(?:(?:next|last|this)\\s+)?"_s + fullWeekday,
    };
    const QStringList namedPatterns = {u"\\b(?:"_s + namedForms.join(u'|') + u')'};
    const QStringList timePatterns = {
        u"(?<![\\d:.])"_s + clock + u"(?:\\s*[ap](?:\\.m\\.|m\\b))?(?![\\d]|:\\d)"_s,
        u"(?<![\\d:.])(?:1[0-2]|0?[1-9])\\s*[ap](?:\\.m\\.|m\\b)"_s,
        u"\\b(?:noon|midnight)\\b"_s,
    };
    DatePatterns patterns{compiled(namedPatterns), compiled(wholeTextPatterns), compiled(timePatterns), {}};
    for (const QStringList* list : {&months, &weekdays}) {
        for (const QString& name : *list) {
            patterns.names.insert(name.toLower());
        }
    }
    return patterns;
}

bool isLetterUnit(QChar unit) {
    const char16_t u = unit.unicode();
    if (u < 0x80) {
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    }
    return CharacterSet::letters().contains(u);
}

// `word` lowercased into `buffer`, which keeps its storage from word to word.
const QString& lowercased(QStringView word, QString& buffer) {
    buffer.resize(word.size());
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t unit = word[i].unicode();
        if (unit >= 0x80) {
            buffer = word.toString().toLower();
            return buffer;
        }
        buffer[i] = QChar(unit >= 'A' && unit <= 'Z' ? unit + 0x20 : unit);
    }
    return buffer;
}

// The parts of `text` in which a named form may stand: around every word that
// is a month, weekday or relative-day name, far enough on both sides for the
// longest form ("Wednesday, 30th of September, 2024").
// Running the named forms only there keeps detection fast: their alternations
// of names are costly to try at every word of a long text.
std::vector<TextRange> namedFormWindows(QStringView text, const QSet<QString>& names) {
    constexpr qsizetype kBefore = 24;
    constexpr qsizetype kAfter = 32;
    constexpr qsizetype kLongestName = 12;
    std::vector<TextRange> windows;
    QString key;
    for (qsizetype i = 0; i < text.size();) {
        if (!isLetterUnit(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isLetterUnit(text[i])) {
            ++i;
        }
        if (i - start > kLongestName || !names.contains(lowercased(text.sliced(start, i - start), key))) {
            continue;
        }
        // Widened to whole words, though never by more than a long word, so
        // that text without spaces cannot make every window reach far.
        const auto isSpace = [](QChar unit) {
            return CharacterSet::whitespacesAndNewlines().contains(unit.unicode());
        };
        qsizetype from = std::max<qsizetype>(0, start - kBefore);
        for (const qsizetype limit = std::max<qsizetype>(0, from - kLongestName);
             from > limit && !isSpace(text[from - 1]);) {
            --from;
        }
        qsizetype to = std::min(text.size(), i + kAfter);
        for (const qsizetype limit = std::min(text.size(), to + kLongestName);
             to < limit && !isSpace(text[to]);) {
            ++to;
        }
        if (!windows.empty() && from <= windows.back().end()) {
            windows.back().length = to - windows.back().location;
        } else {
            windows.push_back({from, to - from});
        }
    }
    return windows;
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
    const auto collect = [&](const std::vector<RegularExpression>& list, TextRange within, bool isTime) {
        const QStringView part = text.sliced(within.location, within.length);
        for (const auto& pattern : list) {
            pattern.enumerateMatches(part, [&](const RegexMatch& match) {
                if (match.range().length > 0) {
                    found.push_back(
                        {{within.location + match.range().location, match.range().length}, isTime});
                }
                return true;
            });
        }
    };
    const TextRange whole{0, text.size()};
    collect(patterns.wholeText, whole, false);
    collect(patterns.times, whole, true);
    for (const TextRange& window : namedFormWindows(text, patterns.names)) {
        collect(patterns.named, window, false);
    }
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
