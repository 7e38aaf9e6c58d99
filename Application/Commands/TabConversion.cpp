#include "Application/Commands/TabConversion.h"

#include <algorithm>

#include "Platform/Text/CharacterWalk.h"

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

// Walks `line` as blanks (a space or a tab that is a character of its own)
// and runs of other characters: calls `blank(unit)` for each blank and
// `others(run, column)` for each run, with the column after it given the
// column before it. A line of ASCII is walked a run at a time, since each of
// its units is a character (a line holds no line feed, so no CR LF either);
// any other line a character at a time, by the cluster rules.
template <typename Blank, typename Others>
void walkColumns(QStringView line, Blank&& blank, Others&& others) {
    const char16_t* const units = line.utf16();
    const bool ascii = std::all_of(units, units + line.size(), [](char16_t unit) { return unit < 0x80; });
    if (!ascii) {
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
    qsizetype at = 0;
    while (at < line.size()) {
        if (isBlank(units[at])) {
            blank(units[at]);
            ++at;
            continue;
        }
        const qsizetype runStart = at;
        while (at < line.size() && !isBlank(units[at])) {
            ++at;
        }
        const QStringView run = line.sliced(runStart, at - runStart);
        others(run, [run](qsizetype column) {
            for (const QChar unit : run) {
                column = columnAfter(column, unit == u'\b');
            }
            return column;
        });
    }
}

// Writes every line of `text` that holds one of `units` through
// `convert(line, out)`, which answers where its output ends, and copies every
// other line as it is; lines are joined with the "\n" that ended them. The
// result is made once, `capacity` units long (no less than it needs), and cut
// to its length at the end.
template <typename Convert>
QString convertingLines(QStringView text, QStringView units, qsizetype capacity, Convert&& convert) {
    QString result(capacity, Qt::Uninitialized);
    QChar* out = result.data();
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool broken = end >= 0;
        if (!broken) {
            end = text.size();
        }
        const QStringView line = text.sliced(start, end - start);
        bool converts = false;
        for (const QChar unit : units) {
            converts = converts || line.contains(unit);
        }
        out = converts ? convert(line, out) : std::copy(line.begin(), line.end(), out);
        if (!broken) {
            break;
        }
        *out++ = u'\n';
        start = end + 1;
    }
    result.truncate(out - result.constData());
    return result;
}

// Never longer than the line plus three spaces for each tab.
QChar* expandLine(QStringView line, QChar* out) {
    qsizetype column = 0;
    walkColumns(
        line,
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
QChar* tabLine(QStringView line, QChar* out) {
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
        line,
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

}  // namespace

QString expandingTabs(QStringView text) {
    return convertingLines(text, u"\t", text.size() + 3 * text.count(u'\t'), expandLine);
}

QString tabbingSpaces(QStringView text) {
    return convertingLines(text, u" \t", text.size(), tabLine);
}

}  // namespace scrivloom
