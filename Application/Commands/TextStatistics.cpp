#include "Application/Commands/TextStatistics.h"

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Sentences.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

constexpr double kReadingWordsPerMinute = 238.0;
constexpr double kSpeakingWordsPerMinute = 125.0;

// Counted on the text with the whitespace taken out, because removing it can
// join characters (a combining mark after a space attaches to the letter before).
qsizetype nonWhitespaceCharacterCount(QStringView text) {
    const auto& separators = platform::CharacterSet::whitespacesAndNewlines();
    QString joined = platform::reservedText(text.size());
    // Separators are BMP scalars, so code units can be tested directly.
    for (const QChar unit : text) {
        if (!separators.contains(unit.unicode())) {
            joined += unit;
        }
    }
    return platform::graphemeCount(joined);
}

qsizetype lineCount(QStringView text) {
    // One piece more than there are newline characters; CR LF is two breaks.
    qsizetype lines = 1;
    for (const QChar unit : text) {
        if (platform::isNewlineScalar(unit.unicode())) {
            ++lines;
        }
    }
    return lines;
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
    TextStatistics statistics;
    statistics.characters = platform::graphemeCount(text);
    statistics.nonWhitespaceCharacters = nonWhitespaceCharacterCount(text);
    statistics.words = wordCount(text);
    // Uppercased first, so a full stop followed by a lowercase word still ends
    // a sentence (the break rules would take it for an abbreviation).
    statistics.sentences = qsizetype(platform::sentenceRanges(platform::uppercased(text, "")).size());
    statistics.lines = lineCount(text);
    statistics.averageReadingTime = double(statistics.words) / kReadingWordsPerMinute * 60.0;
    statistics.readingAloudTime = double(statistics.words) / kSpeakingWordsPerMinute * 60.0;
    return statistics;
}

}  // namespace scrivloom
