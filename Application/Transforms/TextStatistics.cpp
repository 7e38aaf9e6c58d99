#include "Application/Transforms/TextStatistics.h"

#include <algorithm>

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Sentences.h"

namespace scrivloom {

namespace {

constexpr double kReadingWordsPerMinute = 238.0;
constexpr double kSpeakingWordsPerMinute = 125.0;

// The units after which a sentence always ends, a CR also before an LF:
// that LF alone is no sentence.
bool endsParagraph(char16_t unit) {
    return unit == u'\r' || unit == u'\n' || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

// The characters of `text`, but for the last one (and a high surrogate at
// its end), which what follows may still extend; those are taken off the
// front of `text`. A character's end depends only on what comes before it
// and on the scalar after it, so the counted ones stay as they are.
qsizetype takeClosedCharacters(QString& text) {
    qsizetype end = text.size();
    if (end > 0 && text[end - 1].isHighSurrogate()) {
        --end;
    }
    qsizetype count = 0;
    qsizetype lastStart = 0;
    platform::walkCharacters(QStringView(text).first(end), [&](qsizetype start, qsizetype) {
        ++count;
        lastStart = start;
        return true;
    });
    if (count == 0) {
        return 0;
    }
    text.remove(0, lastStart);
    return count - 1;
}

qsizetype sentenceCount(QStringView text) {
    // Uppercased first, so a full stop followed by a lowercase word still
    // ends a sentence (the break rules would take it for an abbreviation).
    return qsizetype(platform::sentenceRanges(platform::uppercased(text, "")).size());
}

}  // namespace

qsizetype wordCount(QStringView text) {
    const auto& separators = platform::CharacterSet::whitespacesAndNewlines();
    qsizetype words = 0;
    bool inWord = false;
    // Separators are BMP scalars, so code units can be tested directly.
    for (const QChar unit : text) {
        const bool separator = separators.contains(unit.unicode());
        if (!separator && !inWord) {
            ++words;
        }
        inWord = !separator;
    }
    return words;
}

TextStatistics textStatistics(QStringView text) {
    TextStatisticsCounter counter;
    counter.add(text);
    return counter.figures();
}

TextStatisticsCounter::TextStatisticsCounter(qsizetype batchUnits)
    : batchUnits_(std::max<qsizetype>(batchUnits, 1)) {}

void TextStatisticsCounter::add(QStringView part) {
    for (qsizetype from = 0; from < part.size(); from += batchUnits_) {
        addSlice(part.sliced(from, std::min(batchUnits_, part.size() - from)));
    }
}

void TextStatisticsCounter::addSlice(QStringView slice) {
    const auto& separators = platform::CharacterSet::whitespacesAndNewlines();
    // Separators and line breaks are BMP scalars, so code units can be
    // tested directly; the characters that stay once the whitespace is
    // taken out are copied a run at a time.
    qsizetype run = 0;
    for (qsizetype at = 0; at < slice.size(); ++at) {
        const char16_t unit = slice[at].unicode();
        const bool separator = separators.contains(unit);
        if (!separator && !inWord_) {
            ++words_;
        }
        inWord_ = !separator;
        if (platform::isNewlineScalar(unit)) {
            ++lines_;
        }
        if (separator) {
            openJoined_.append(slice.sliced(run, at - run));
            run = at + 1;
        }
    }
    openJoined_.append(slice.sliced(run));
    openCharacters_.append(slice);
    if (openCharacters_.size() >= batchUnits_) {
        characters_ += takeClosedCharacters(openCharacters_);
    }
    if (openJoined_.size() >= batchUnits_) {
        nonWhitespaceCharacters_ += takeClosedCharacters(openJoined_);
    }

    // Only the new units can end a paragraph that was not known whole.
    const qsizetype before = openParagraphs_.size();
    openParagraphs_.append(slice);
    for (qsizetype at = openParagraphs_.size(); at > before; --at) {
        if (endsParagraph(openParagraphs_[at - 1].unicode())) {
            wholeParagraphsEnd_ = at;
            break;
        }
    }
    if (wholeParagraphsEnd_ >= batchUnits_) {
        sentences_ += sentenceCount(QStringView(openParagraphs_).first(wholeParagraphsEnd_));
        openParagraphs_.remove(0, wholeParagraphsEnd_);
        wholeParagraphsEnd_ = 0;
    }
}

TextStatistics TextStatisticsCounter::figures() const {
    TextStatistics statistics;
    statistics.characters = characters_ + platform::graphemeCount(openCharacters_);
    statistics.nonWhitespaceCharacters = nonWhitespaceCharacters_ + platform::graphemeCount(openJoined_);
    statistics.words = words_;
    statistics.sentences = sentences_ + sentenceCount(openParagraphs_);
    statistics.lines = lines_;
    statistics.averageReadingTime = double(statistics.words) / kReadingWordsPerMinute * 60.0;
    statistics.readingAloudTime = double(statistics.words) / kSpeakingWordsPerMinute * 60.0;
    return statistics;
}

}  // namespace scrivloom
