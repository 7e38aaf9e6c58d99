#include "Platform/Text/Graphemes.h"

#include "Platform/Text/BreakIterators.h"
#include "Platform/Text/CharacterWalk.h"

namespace platform {

namespace {

// The start of the character that ends at the boundary `end` (> 0), when two
// ASCII units settle it; -1 when only the full rules can tell.
qsizetype plainCharacterStartBefore(QStringView text, qsizetype end) {
    const char16_t last = text[end - 1].unicode();
    if (last >= 0x80) {
        return -1;
    }
    if (end == 1) {
        return 0;
    }
    const char16_t before = text[end - 2].unicode();
    if (before >= 0x80) {
        return -1;
    }
    return before == u'\r' && last == u'\n' ? end - 2 : end - 1;
}

}  // namespace

qsizetype graphemeCount(QStringView text) {
    qsizetype count = 0;
    walkCharacters(text, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

std::vector<qsizetype> graphemeBoundaries(QStringView text) {
    std::vector<qsizetype> boundaries{0};
    walkCharacters(text, [&](qsizetype, qsizetype end) {
        boundaries.push_back(end);
        return true;
    });
    return boundaries;
}

QStringList graphemes(QStringView text) {
    QStringList characters;
    walkCharacters(text, [&](qsizetype start, qsizetype end) {
        characters.append(text.sliced(start, end - start).toString());
        return true;
    });
    return characters;
}

void forEachGrapheme(QStringView text, const std::function<bool(QStringView character)>& visit) {
    walkCharacters(text,
                   [&](qsizetype start, qsizetype end) { return visit(text.sliced(start, end - start)); });
}

QString leftGraphemes(QStringView text, qsizetype count) {
    if (count <= 0) {
        return {};
    }
    qsizetype taken = 0;
    qsizetype length = 0;
    walkCharacters(text, [&](qsizetype, qsizetype end) {
        length = end;
        return ++taken < count;
    });
    return text.first(length).toString();
}

QString droppingLastGraphemes(QStringView text, qsizetype count) {
    if (count <= 0) {
        return text.toString();
    }
    // Walk back from the end so a long text is not scanned from its start;
    // ICU is asked only where two ASCII units do not settle the boundary.
    std::unique_ptr<icu::BreakIterator> iterator;
    qsizetype end = text.size();
    for (qsizetype dropped = 0; dropped < count && end > 0; ++dropped) {
        qsizetype start = plainCharacterStartBefore(text, end);
        if (start < 0) {
            if (!iterator) {
                iterator = makeBreakIterator(BreakKind::Character, text);
            }
            // Without ICU's rules one code unit per character keeps callers going.
            start = iterator ? qsizetype(iterator->preceding(int32_t(end))) : end - 1;
        }
        end = start;
    }
    return text.first(end).toString();
}

char32_t firstScalar(QStringView text) {
    if (text.isEmpty()) {
        return 0xFFFFFFFF;
    }
    const QChar first = text.front();
    if (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(first, text[1]);
    }
    return first.unicode();
}

}  // namespace platform
