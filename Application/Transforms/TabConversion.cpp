#include "Application/Transforms/TabConversion.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/DecodedParts.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {
namespace {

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
    // Where the line ends: at its line feed, or at the end of the text.
    qsizetype end = 0;
    bool tab = false;
    // Two spaces side by side.
    bool spacePair = false;
    bool ascii = true;
    bool backspace = false;
    bool surrogate = false;
};

// Reads the line that starts at `start`, finding its end and what it holds in
// the same reading.
LineUnits lineFrom(QStringView text, qsizetype start) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    qsizetype at = start;
    LineUnits found;
#if defined(__SSE2__)
    const auto equal = [](__m128i block, char16_t unit) {
        return _mm_cmpeq_epi16(block, _mm_set1_epi16(short(unit)));
    };
    const __m128i lastAscii = _mm_set1_epi16(0x7F);
    const __m128i surrogateBits = _mm_set1_epi16(short(0xF800));
    const __m128i zero = _mm_setzero_si128();
    // Two mask bits a unit, for the blocks read; a block with the line feed
    // counts only its units before it.
    unsigned tabs = 0;
    unsigned spacePairs = 0;
    // The mask bits of the last unit read, when it was a space.
    unsigned spaceBefore = 0;
    unsigned backspaces = 0;
    unsigned beyond = 0;
    unsigned surrogates = 0;
    for (; at + 8 <= size; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const unsigned lineFeeds = unsigned(_mm_movemask_epi8(equal(block, u'\n')));
        const unsigned inLine = lineFeeds == 0 ? 0xFFFFu : (1u << __builtin_ctz(lineFeeds)) - 1;
        tabs |= unsigned(_mm_movemask_epi8(equal(block, u'\t'))) & inLine;
        const unsigned spaces = unsigned(_mm_movemask_epi8(equal(block, u' '))) & inLine;
        spacePairs |= (spaces & (spaces << 2 | spaceBefore)) != 0;
        spaceBefore = spaces >> 14;
        backspaces |= unsigned(_mm_movemask_epi8(equal(block, u'\b'))) & inLine;
        // A unit from 0x80 up survives subtracting 0x7F with saturation.
        beyond |=
            ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, lastAscii), zero))) & inLine;
        surrogates |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, surrogateBits),
                                                                 _mm_set1_epi16(short(0xD800))))) &
                      inLine;
        if (lineFeeds != 0) {
            at += __builtin_ctz(lineFeeds) / 2;
            break;
        }
    }
    found.tab = tabs != 0;
    found.spacePair = spacePairs != 0;
    found.backspace = backspaces != 0;
    found.ascii = beyond == 0;
    found.surrogate = surrogates != 0;
#endif
    for (; at < size && units[at] != u'\n'; ++at) {
        found.tab = found.tab || units[at] == u'\t';
        found.spacePair = found.spacePair || (units[at] == u' ' && at > start && units[at - 1] == u' ');
        found.backspace = found.backspace || units[at] == u'\b';
        found.ascii = found.ascii && units[at] < 0x80;
        found.surrogate = found.surrogate || QChar::isSurrogate(units[at]);
    }
    found.end = at;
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

// Writes every line of `text` (whole lines) for which `converts(units)` holds
// through `convert(line, units, out)`, which answers where its output ends,
// and copies every other line as it is; lines are joined with the "\n" that
// ended them. `out` has room for all of it (see convertingLines). The text is
// read once, a line at a time. Answers the units written; with `checked`,
// nothing for a text with an unpaired surrogate, found out in the same
// reading.
template <typename Converts, typename Convert>
std::optional<qsizetype> convertLinesInto(QStringView text, bool checked, const Converts& converts,
                                          const Convert& convert, QChar* const out) {
    const qsizetype size = text.size();
    QChar* at = out;
    qsizetype start = 0;
    for (;;) {
        const LineUnits units = lineFrom(text, start);
        const qsizetype end = units.end;
        const QStringView line = text.sliced(start, end - start);
        if (checked && units.surrogate && !platform::isWellFormedUtf16(line)) {
            return std::nullopt;
        }
        at = converts(units) ? convert(line, units, at) : std::copy(line.begin(), line.end(), at);
        if (end == size) {
            return at - out;
        }
        *at++ = u'\n';
        start = end + 1;
    }
}

// The lines of `text` converted as convertLinesInto() does, into a result
// with room for `extraPerTab` units more than the text for each tab. A long
// text is converted in parts of whole lines at the same time, each into room
// of its own, and the parts are moved together once all are done (see
// DecodedParts): the threads share the first writing of the result's fresh
// memory, most of the cost.
template <typename Converts, typename Convert>
std::optional<QString> convertingLines(QStringView text, std::size_t parts, bool checked,
                                       qsizetype extraPerTab, const Converts& converts,
                                       const Convert& convert) {
    const std::vector<qsizetype> bounds = platform::partBoundsAfterLineFeeds(text, parts);
    parts = bounds.size() - 1;
    const auto part = [&](std::size_t i) { return text.sliced(bounds[i], bounds[i + 1] - bounds[i]); };
    std::vector<qsizetype> rooms(parts + 1, 0);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        const QStringView units = part(i);
        rooms[i + 1] = units.size() + extraPerTab * std::count(units.begin(), units.end(), u'\t');
    });
    std::partial_sum(rooms.begin(), rooms.end(), rooms.begin());
    QString result = platform::uninitializedText(rooms.back());
    platform::DecodedParts places(result.data(), rooms);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        places.finish(i, convertLinesInto(part(i), checked, converts, convert, places.start(i)));
    });
    const std::optional<qsizetype> written = places.join();
    if (!written) {
        return std::nullopt;
    }
    result.truncate(*written);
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

// Writes a line with its blanks that reach a stop turned into tabs, fed one
// blank or run of other characters at a time.
class SpaceTabber {
public:
    explicit SpaceTabber(QChar* out) : out_(out) {}

    qsizetype column() const { return column_; }

    void blank(char16_t unit) {
        const bool tab = unit == u'\t';
        const qsizetype stop = nextStop(column_);
        column_ = tab ? stop : column_ + 1;
        if (column_ == stop && (tab || afterBlank_)) {
            out_ = repeated(out_, u'\t', loneAtStop_ ? 2 : 1);
            waitingSpaces_ = 0;
            loneAtStop_ = false;
        } else {
            loneAtStop_ = loneAtStop_ || column_ == stop;
            ++waitingSpaces_;
        }
        afterBlank_ = true;
    }

    // Characters that are no blanks, leaving the column at `columnAfter`.
    void others(QStringView run, qsizetype columnAfter) {
        flushWaiting();
        out_ = std::copy(run.begin(), run.end(), out_);
        afterBlank_ = false;
        column_ = columnAfter;
    }

    // One unit that is a character, no blank and no backspace.
    void other(QChar unit) {
        if (waitingSpaces_ > 0) {
            flushWaiting();
        }
        *out_++ = unit;
        afterBlank_ = false;
        ++column_;
    }

    QChar* finish() {
        flushWaiting();
        return out_;
    }

private:
    // Waiting spaces go out as they are, except that a run behind a lone space
    // that reached a stop starts with the tab that space became.
    void flushWaiting() {
        if (loneAtStop_ && waitingSpaces_ > 1) {
            *out_++ = u'\t';
            --waitingSpaces_;
        }
        out_ = repeated(out_, u' ', waitingSpaces_);
        waitingSpaces_ = 0;
        loneAtStop_ = false;
    }

    QChar* out_;
    qsizetype column_ = 0;
    qsizetype waitingSpaces_ = 0;
    bool loneAtStop_ = false;
    bool afterBlank_ = false;
};

// Never longer than the line: every tab written stands for at least as many
// blanks of the line.
QChar* tabLine(QStringView line, const LineUnits& units, QChar* out) {
    SpaceTabber tabber(out);
    if (units.ascii && !units.backspace) {
        // Every unit is a character one column wide: taken one at a time,
        // since the runs between blanks are mostly a word long.
        for (const QChar unit : line) {
            if (isBlank(unit.unicode())) {
                tabber.blank(unit.unicode());
            } else {
                tabber.other(unit);
            }
        }
        return tabber.finish();
    }
    walkColumns(
        line, units, [&](char16_t blank) { tabber.blank(blank); },
        [&](QStringView run, auto columnAfterRun) { tabber.others(run, columnAfterRun(tabber.column())); });
    return tabber.finish();
}

std::optional<QString> expanded(QStringView text, std::size_t parts, bool checked) {
    // A tab becomes at most four spaces.
    return convertingLines(
        text, parts, checked, kTabWidth - 1, [](const LineUnits& units) { return units.tab; }, expandLine);
}

std::optional<QString> tabbed(QStringView text, std::size_t parts, bool checked) {
    // A space alone between other characters stays as it is, so a line
    // without a tab and without two spaces side by side is kept whole. No
    // line grows.
    return convertingLines(
        text, parts, checked, 0, [](const LineUnits& units) { return units.tab || units.spacePair; },
        tabLine);
}

}  // namespace

QString expandingTabs(QStringView text) {
    return expandingTabs(text, platform::partsForText(text.size()));
}

QString expandingTabs(QStringView text, std::size_t parts) {
    return *expanded(text, parts, false);
}

std::optional<QString> expandingTabsIfWellFormed(QStringView text) {
    return expanded(text, platform::partsForText(text.size()), true);
}

QString tabbingSpaces(QStringView text) {
    return tabbingSpaces(text, platform::partsForText(text.size()));
}

QString tabbingSpaces(QStringView text, std::size_t parts) {
    return *tabbed(text, parts, false);
}

std::optional<QString> tabbingSpacesIfWellFormed(QStringView text) {
    return tabbed(text, platform::partsForText(text.size()), true);
}

}  // namespace scrivloom
