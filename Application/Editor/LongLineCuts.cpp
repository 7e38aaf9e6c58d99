#include "Application/Editor/LongLineCuts.h"

#include "Platform/Text/Graphemes.h"

namespace scrivloom {
namespace {

// Whitespace where a line may be cut: the character after it starts a
// character of its own.
bool isWhitespaceCut(QStringView line, qsizetype index) {
    if ((line[index] != u' ' && line[index] != u'\t') || index + 1 >= line.size()) {
        return false;
    }
    const QChar next = line[index + 1];
    return !next.isMark() && next.category() != QChar::Other_Format &&
           !(next.unicode() >= 0xFE00 && next.unicode() <= 0xFE0F);
}

// Whether two printable ASCII units meet at `index`: no rule of character
// boundaries joins those, so the full rules need not be asked.
bool isPlainBoundary(QStringView line, qsizetype index) {
    const char16_t before = line[index - 1].unicode();
    const char16_t after = line[index].unicode();
    return before >= 0x20 && before < 0x7F && after >= 0x20 && after < 0x7F;
}

// The last character boundary after `start` and at most `end` (< the line's
// length), where `start` is a boundary; `end` itself when the character
// there is longer than the whole span, moved off a low surrogate.
qsizetype lastBoundary(QStringView line, qsizetype start, qsizetype end) {
    if (isPlainBoundary(line, end)) {
        return end;
    }
    // The span takes in the code point at `end`, which tells whether a
    // boundary lies before it; what follows it never does.
    const qsizetype past = end + (line[end].isHighSurrogate() && end + 1 < line.size() ? 2 : 1);
    const std::vector<qsizetype> boundaries = platform::graphemeBoundaries(line.sliced(start, past - start));
    for (auto it = boundaries.rbegin(); it != boundaries.rend(); ++it) {
        if (*it > 0 && start + *it <= end) {
            return start + *it;
        }
    }
    return line[end].isLowSurrogate() && line[end - 1].isHighSurrogate() ? end - 1 : end;
}

}  // namespace

std::vector<LineCut> longLineCuts(QStringView line, qsizetype maxLength) {
    std::vector<LineCut> cuts;
    qsizetype start = 0;
    while (line.size() - start > maxLength) {
        const qsizetype end = start + maxLength;
        qsizetype cut = -1;
        for (qsizetype index = end; index > start + maxLength / 2; --index) {
            if (isWhitespaceCut(line, index)) {
                cut = index;
                break;
            }
        }
        if (cut >= 0) {
            cuts.push_back({cut, true});
            start = cut + 1;
        } else {
            cut = lastBoundary(line, start, end);
            cuts.push_back({cut, false});
            start = cut;
        }
    }
    return cuts;
}

}  // namespace scrivloom
