#include "Platform/Text/ReplacementTemplate.h"

namespace platform {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Stands for a group that does not exist: it expands to nothing.
constexpr int kMissingGroup = -2;

}  // namespace

ReplacementTemplate::ReplacementTemplate(QStringView text, std::size_t groupCount,
                                         const std::function<int(QStringView name)>& groupNamed) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            // An escaped character stands for itself; a final lone backslash
            // has nothing to escape and is dropped.
            if (i + 1 < size) {
                appendLiteral(text.sliced(i + 1, 1));
            }
            i += 2;
            continue;
        }
        if (c != QLatin1Char('$') || i + 1 == size) {
            appendLiteral(text.sliced(i, 1));
            ++i;
            continue;
        }
        if (text[i + 1] == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 2);
            if (close < 0) {
                appendLiteral(text.sliced(i, 1));
                ++i;
                continue;
            }
            const int group = groupNamed(text.sliced(i + 2, close - i - 2));
            pieces_.push_back({QString(), group >= 0 ? group : kMissingGroup});
            i = close + 1;
            continue;
        }
        if (!isAsciiDigit(text[i + 1])) {
            appendLiteral(text.sliced(i, 1));
            ++i;
            continue;
        }
        // The first digit always belongs to the reference; later ones only
        // while the number still names an existing group ("$10" with one
        // group is group 1 followed by "0").
        std::size_t group = text[i + 1].unicode() - u'0';
        qsizetype next = i + 2;
        while (next < size && isAsciiDigit(text[next])) {
            const std::size_t longer = group * 10 + (text[next].unicode() - u'0');
            if (longer > groupCount) {
                break;
            }
            group = longer;
            ++next;
        }
        pieces_.push_back({QString(), group <= groupCount ? int(group) : kMissingGroup});
        i = next;
    }
}

void ReplacementTemplate::appendLiteral(QStringView text) {
    if (pieces_.empty() || pieces_.back().group != -1) {
        pieces_.push_back({QString(), -1});
    }
    pieces_.back().literal += text;
}

void ReplacementTemplate::appendExpansion(QString& output, QStringView subject,
                                          const RegexMatch& match) const {
    for (const Piece& piece : pieces_) {
        if (piece.group == -1) {
            output += piece.literal;
        } else if (piece.group >= 0 && std::size_t(piece.group) < match.ranges.size()) {
            const TextRange range = match.ranges[piece.group];
            if (range.location >= 0) {
                output += subject.sliced(range.location, range.length);
            }
        }
    }
}

}  // namespace platform
