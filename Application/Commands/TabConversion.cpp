#include "Application/Commands/TabConversion.h"

#include <algorithm>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {
namespace {

constexpr qsizetype kTabWidth = 4;

qsizetype nextStop(qsizetype column) {
    return column + kTabWidth - column % kTabWidth;
}

QChar* repeated(QChar* out, char16_t unit, qsizetype count) {
    return std::fill_n(out, count, QChar(unit));
}

bool isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// The column after a character that is not a blank: a backspace steps one
// column back (never before the first), any other character one forward.
qsizetype columnAfter(qsizetype column, bool backspace) {
    return backspace ? std::max<qsizetype>(column - 1, 0) : column + 1;
}

// What one reading of a line finds in it.
struct LineUnits {
    bool tab = false;
    bool space = false;
    bool ascii = true;
    bool backspace = false;
};

LineUnits unitsOf(QStringView line) {
    const char16_t* const units = line.utf16();
    qsizetype at = 0;
    LineUnits found;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi16(u'\t');
    const __m128i space = _mm_set1_epi16(u' ');
    const __m128i backspace = _mm_set1_epi16(u'\b');
    const __m128i lastAscii = _mm_set1_epi16(0x7F);
    const __m128i zero = _mm_setzero_si128();
    __m128i tabs = zero;
    __m128i spaces = zero;
    __m128i backspaces = zero;
    __m128i beyond = zero;
    for (; at + 8 <= line.size(); at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        tabs = _mm_or_si128(tabs, _mm_cmpeq_epi16(block, tab));
        spaces = _mm_or_si128(spaces, _mm_cmpeq_epi16(block, space));
        backspaces = _mm_or_si128(backspaces, _mm_cmpeq_epi16(block, backspace));
        // A unit from 0x80 up survives subtracting 0x7F with saturation.
        beyond = _mm_or_si128(beyond, _mm_subs_epu16(block, lastAscii));
    }
    found.tab = _mm_movemask_epi8(tabs) != 0;
    found.space = _mm_movemask_epi8(spaces) != 0;
    found.backspace = _mm_movemask_epi8(backspaces) != 0;
    found.ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, zero)) == 0xFFFF;
#endif
    for (; at < line.size(); ++at) {
        found.tab = found.tab || units[at] == u'\t';
        found.space = found.space || units[at] == u' ';
        found.backspace = found.backspace || units[at] == u'\b';
        found.ascii = found.ascii && units[at] < 0x80;
    }
    return found;
}

// Walks `line` as blanks (a space or a tab that is a character of its own)
// and runs of other characters: calls `blank(unit)` for each blank and
// `others(run, column)` for each run, with the column after it given the
// column before it. A line of ASCII is walked a run at a time, since each of
// its units is a character (a line holds no line feed, so no CR LF either);
// any other line a character at a time, by the cluster rules. `units` is what
// the line holds.
template <typename Blank, typename Others>
void walkColumns(QStringView line, const LineUnits& units, Blank&& blank, Others&& others) {
    if (!units.ascii) {
        platform::forEachCharacter(line, [&](QStringView character) {
            if (character.size() == 1 && isBlank(character[0].unicode())) {
                blank(character[0].unicode());
            } else {
                const bool backspace = character.size() == 1 && character[0] == u'\b';
                others(character, [backspace](qsizetype column) { return columnAfter(column, backspace); });
            }
            return true;
        });
        return;
    }
    const char16_t* const unitsOfLine = line.utf16();
    qsizetype at = 0;
    while (at < line.size()) {
        if (isBlank(unitsOfLine[at])) {
            blank(unitsOfLine[at]);
            ++at;
            continue;
        }
        const qsizetype runStart = at;
        while (at < line.size() && !isBlank(unitsOfLine[at])) {
            ++at;
        }
        const QStringView run = line.sliced(runStart, at - runStart);
        if (!units.backspace) {
            others(run, [length = run.size()](qsizetype column) { return column + length; });
            continue;
        }
        others(run, [run](qsizetype column) {
            for (const QChar unit : run) {
                column = columnAfter(column, unit == u'\b');
            }
            return column;
        });
    }
}

// Writes every line of `text` for which `converts(units)` holds through
// `convert(line, units, out)`, which answers where its output ends and writes
// at most `widening` units for each unit of the line, and copies every other
// line as it is; lines are joined with the "\n" that ended them. The text is
// read once, a line at a time. With `checked`, a text with an unpaired
// surrogate gives nothing, found out in the same reading.
template <typename Converts, typename Convert>
std::optional<QString> convertingLines(QStringView text, bool checked, qsizetype widening,
                                       Converts&& converts, Convert&& convert) {
    const qsizetype size = text.size();
    // Room for a few widened lines; beyond that the result grows, which for a
    // large text moves its pages rather than copying them.
    QString result(size + size / 64 + 64, Qt::Uninitialized);
    qsizetype written = 0;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool broken = end >= 0;
        if (!broken) {
            end = size;
        }
        const QStringView line = text.sliced(start, end - start);
        const LineUnits units = unitsOf(line);
        if (checked && !units.ascii && !platform::isWellFormedUtf16(line)) {
            return std::nullopt;
        }
        const bool converting = converts(units);
        const qsizetype needed = written + (converting ? widening : 1) * line.size() + (size - end);
        if (needed > result.size()) {
            result.resize(std::max(needed, result.size() + result.size() / 2));
        }
        QChar* const lineOut = result.data() + written;
        QChar* out =
            converting ? convert(line, units, lineOut) : std::copy(line.begin(), line.end(), lineOut);
        if (broken) {
            *out++ = u'\n';
        }
        written += out - lineOut;
        if (!broken) {
            break;
        }
        start = end + 1;
    }
    result.resize(written);
    return result;
}

// Never longer than the line plus three spaces for each tab.
QChar* expandLine(QStringView line, const LineUnits& units, QChar* out) {
    qsizetype column = 0;
    walkColumns(
        line, units,
        [&](char16_t blank) {
            if (blank == u'\t') {
                const qsizetype width = nextStop(column) - column;
                out = repeated(out, u' ', width);
                column += width;
            } else {
                *out++ = QChar(blank);
                ++column;
            }
        },
        [&](QStringView run, auto columnAfterRun) {
            out = std::copy(run.begin(), run.end(), out);
            column = columnAfterRun(column);
        });
    return out;
}

// Never longer than the line: every tab written stands for at least as many
// blanks of the line.
QChar* tabLine(QStringView line, const LineUnits& units, QChar* out) {
    qsizetype column = 0;
    qsizetype waitingSpaces = 0;
    bool loneAtStop = false;
    bool afterBlank = false;
    // Waiting spaces go out as they are, except that a run behind a lone space
    // that reached a stop starts with the tab that space became.
    const auto flushWaiting = [&] {
        if (loneAtStop && waitingSpaces > 1) {
            *out++ = u'\t';
            --waitingSpaces;
        }
        out = repeated(out, u' ', waitingSpaces);
        waitingSpaces = 0;
        loneAtStop = false;
    };
    walkColumns(
        line, units,
        [&](char16_t blank) {
            const bool tab = blank == u'\t';
            const qsizetype stop = nextStop(column);
            column = tab ? stop : column + 1;
            if (column == stop && (tab || afterBlank)) {
                out = repeated(out, u'\t', loneAtStop ? 2 : 1);
                waitingSpaces = 0;
                loneAtStop = false;
            } else {
                loneAtStop = loneAtStop || column == stop;
                ++waitingSpaces;
            }
            afterBlank = true;
        },
        [&](QStringView run, auto columnAfterRun) {
            flushWaiting();
            out = std::copy(run.begin(), run.end(), out);
            afterBlank = false;
            column = columnAfterRun(column);
        });
    flushWaiting();
    return out;
}

std::optional<QString> expanded(QStringView text, bool checked) {
    return convertingLines(
        text, checked, 4, [](const LineUnits& units) { return units.tab; }, expandLine);
}

std::optional<QString> tabbed(QStringView text, bool checked) {
    return convertingLines(
        text, checked, 1, [](const LineUnits& units) { return units.tab || units.space; }, tabLine);
}

}  // namespace

QString expandingTabs(QStringView text) {
    return *expanded(text, false);
}

std::optional<QString> expandingTabsIfWellFormed(QStringView text) {
    return expanded(text, true);
}

QString tabbingSpaces(QStringView text) {
    return *tabbed(text, false);
}

std::optional<QString> tabbingSpacesIfWellFormed(QStringView text) {
    return tabbed(text, true);
}

}  // namespace scrivloom
