#include "Platform/Text/Graphemes.h"

#include "Platform/Text/BreakIterators.h"

namespace platform {

namespace {

// Calls `visit(start, end)` for each character until it returns false. One
// iterator serves the whole walk, and nothing is allocated per character.
template <typename Visit>
void walkGraphemes(QStringView text, Visit&& visit) {
    if (text.isEmpty()) {
        return;
    }
    auto iterator = makeBreakIterator(BreakKind::Character, text);
    if (!iterator) {
        // Without ICU's rules, one code unit per character keeps callers going.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!visit(i, i + 1)) {
                return;
            }
        }
        return;
    }
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        if (!visit(qsizetype(start), qsizetype(end))) {
            return;
        }
        start = end;
    }
}

}  // namespace

qsizetype graphemeCount(QStringView text) {
    qsizetype count = 0;
    walkGraphemes(text, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

std::vector<qsizetype> graphemeBoundaries(QStringView text) {
    std::vector<qsizetype> boundaries{0};
    walkGraphemes(text, [&](qsizetype, qsizetype end) {
        boundaries.push_back(end);
        return true;
    });
    return boundaries;
}

QStringList graphemes(QStringView text) {
    QStringList characters;
    walkGraphemes(text, [&](qsizetype start, qsizetype end) {
        characters.append(text.sliced(start, end - start).toString());
        return true;
    });
    return characters;
}

void forEachGrapheme(QStringView text, const std::function<bool(QStringView character)>& visit) {
    walkGraphemes(text,
                  [&](qsizetype start, qsizetype end) { return visit(text.sliced(start, end - start)); });
}

QString leftGraphemes(QStringView text, qsizetype count) {
    if (count <= 0) {
        return {};
    }
    qsizetype taken = 0;
    qsizetype length = 0;
    walkGraphemes(text, [&](qsizetype, qsizetype end) {
        length = end;
        return ++taken < count;
    });
    return text.first(length).toString();
}

QString droppingLastGraphemes(QStringView text, qsizetype count) {
    if (count <= 0) {
        return text.toString();
    }
    auto iterator = text.isEmpty() ? nullptr : makeBreakIterator(BreakKind::Character, text);
    if (!iterator) {
        return count >= text.size() ? QString() : text.first(text.size() - count).toString();
    }
    // Walk back from the end so a long text is not scanned from its start.
    int32_t end = iterator->last();
    for (qsizetype dropped = 0; dropped < count && end > 0; ++dropped) {
        end = iterator->previous();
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
