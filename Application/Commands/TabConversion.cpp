#include "Application/Commands/TabConversion.h"

#include "Platform/Text/CharacterWalk.h"

namespace scrivloom {
namespace {

constexpr qsizetype kTabWidth = 4;

qsizetype nextStop(qsizetype column) {
    return column + kTabWidth - column % kTabWidth;
}

// The column after a character that is not a blank.
qsizetype columnAfter(QStringView character, qsizetype column) {
    if (character.size() == 1 && character[0] == u'\b') {
        return column > 0 ? column - 1 : 0;
    }
    return column + 1;
}

bool isSingle(QStringView character, char16_t unit) {
    return character.size() == 1 && character[0] == unit;
}

// Calls `convert(line, result)` for every line of `text` that holds one of
// `units` and copies every other line as it is; lines are joined with the
// "\n" that ended them.
template <typename Convert>
QString convertingLines(QStringView text, QStringView units, Convert&& convert) {
    QString result;
    result.reserve(text.size() + text.size() / 8);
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
        if (converts) {
            convert(line, result);
        } else {
            result += line;
        }
        if (!broken) {
            break;
        }
        result += u'\n';
        start = end + 1;
    }
    return result;
}

void expandLine(QStringView line, QString& result) {
    qsizetype column = 0;
    platform::forEachCharacter(line, [&](QStringView character) {
        if (isSingle(character, u'\t')) {
            const qsizetype width = nextStop(column) - column;
            result.append(QString(width, u' '));
            column += width;
        } else {
            result += character;
            column = columnAfter(character, column);
        }
        return true;
    });
}

void tabLine(QStringView line, QString& result) {
    qsizetype column = 0;
    qsizetype waitingSpaces = 0;
    bool loneAtStop = false;
    bool afterBlank = false;
    // Waiting spaces go out as they are, except that a run behind a lone space
    // that reached a stop starts with the tab that space became.
    const auto flushWaiting = [&] {
        if (loneAtStop && waitingSpaces > 1) {
            result += u'\t';
            --waitingSpaces;
        }
        result.append(QString(waitingSpaces, u' '));
        waitingSpaces = 0;
        loneAtStop = false;
    };
    platform::forEachCharacter(line, [&](QStringView character) {
        const bool tab = isSingle(character, u'\t');
        if (tab || isSingle(character, u' ')) {
            const qsizetype stop = nextStop(column);
            column = tab ? stop : column + 1;
            if (column == stop && (tab || afterBlank)) {
                result.append(QString(loneAtStop ? 2 : 1, u'\t'));
                waitingSpaces = 0;
                loneAtStop = false;
            } else {
                loneAtStop = loneAtStop || column == stop;
                ++waitingSpaces;
            }
            afterBlank = true;
            return true;
        }
        flushWaiting();
        result += character;
        afterBlank = false;
        column = columnAfter(character, column);
        return true;
    });
    flushWaiting();
}

}  // namespace

QString expandingTabs(QStringView text) {
    return convertingLines(text, u"\t", expandLine);
}

QString tabbingSpaces(QStringView text) {
    return convertingLines(text, u" \t", tabLine);
}

}  // namespace scrivloom
