#include "Platform/Text/Sentences.h"

#include "Platform/Text/BreakIterators.h"
#include "Platform/Text/CharacterSet.h"

namespace platform {

namespace {

// Calls `visit(range)` for each unit of `kind` after trimming whitespace and
// newlines from both its ends; units with nothing else are skipped.
template <typename Visit>
void forEachTrimmedUnit(BreakKind kind, QStringView text, Visit&& visit) {
    if (text.isEmpty()) {
        return;
    }
    auto iterator = makeBreakIterator(kind, text);
    if (!iterator) {
        return;
    }
    // Separators are BMP scalars, so code units can be tested directly.
    const CharacterSet& separators = CharacterSet::whitespacesAndNewlines();
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        qsizetype first = start;
        qsizetype last = end;
        while (first < last && separators.contains(text[first].unicode())) {
            ++first;
        }
        while (last > first && separators.contains(text[last - 1].unicode())) {
            --last;
        }
        if (last > first) {
            visit(TextRange{first, last - first});
        }
    }
}

}  // namespace

std::vector<TextRange> sentenceRanges(QStringView text) {
    std::vector<TextRange> ranges;
    forEachTrimmedUnit(BreakKind::Sentence, text, [&](TextRange range) { ranges.push_back(range); });
    return ranges;
}

std::vector<TextRange> wordRanges(QStringView text) {
    // ICU gives runs of spaces their own units, which trimming drops; words,
    // numbers and punctuation stay as ICU delimits them.
    std::vector<TextRange> ranges;
    forEachTrimmedUnit(BreakKind::Word, text, [&](TextRange range) { ranges.push_back(range); });
    return ranges;
}

}  // namespace platform
