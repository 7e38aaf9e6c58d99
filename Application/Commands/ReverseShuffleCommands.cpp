/*
 * Reverses or shuffles the lines or the characters of a command's text, and runs each as a command
 * that marks its start and completes with success. Characters are grapheme spans in UTF-16 units,
 * so a character made of several units, such as a surrogate pair or a letter with a combining
 * mark, moves as one piece. The shuffles draw from the RandomSource they are given, so a caller
 * can pass a fixed source and get a repeatable order.
 */
#include "Application/Commands/ReverseShuffleCommands.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Application/Commands/Completing.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"

namespace scrivloom {
namespace {

// Fisher–Yates: item i swaps with one picked from positions i to count−1, so random(n) must answer
// below n. For three items, random(3) picks the first and random(2) the second, and the last is
// left in place. With zero or one item the loop never runs.
template <typename Sequence>
void shuffle(Sequence& items, const RandomSource& random) {
    const auto count = std::size_t(items.size());
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t j = i + random(std::uint32_t(count - i));
        std::swap(items[i], items[j]);
    }
}

// The characters of `text` as (start, length) spans in UTF-16 units.
std::vector<std::pair<qsizetype, qsizetype>> characterSpans(const QString& text) {
    // Each pair of neighbouring boundaries bounds one character. For "ab", boundaries 0, 1 and 2
    // give the spans (0,1) and (1,1).
    const std::vector<qsizetype> boundaries = platform::graphemeBoundaries(text);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    spans.reserve(boundaries.size());
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        spans.emplace_back(boundaries[i], boundaries[i + 1] - boundaries[i]);
    }
    return spans;
}

QString joinSpans(const QString& text, const std::vector<std::pair<qsizetype, qsizetype>>& spans) {
    QString result;
    // The spans are the text's own characters in a new order, so the result has exactly the text's
    // length.
    result.reserve(text.size());
    for (const auto& [start, length] : spans) {
        result.append(QStringView(text).mid(start, length));
    }
    return result;
}

}  // namespace

// Answers uniformly below `upperBound`, without the bias a plain modulo would add.
std::uint32_t systemRandom(std::uint32_t upperBound) {
    return arc4random_uniform(upperBound);
}

QString reversingLines(const QString& text) {
    QStringList lines = platform::splitAtNewlines(text);
    std::reverse(lines.begin(), lines.end());
    return platform::joinLines(lines);
}

QString reversingCharacters(const QString& text) {
    auto spans = characterSpans(text);
    std::reverse(spans.begin(), spans.end());
    return joinSpans(text, spans);
}

QString shufflingLines(const QString& text, const RandomSource& random) {
    QStringList lines = platform::splitAtNewlines(text);
    shuffle(lines, random);
    return platform::joinLines(lines);
}

QString shufflingCharacters(const QString& text, const RandomSource& random) {
    auto spans = characterSpans(text);
    shuffle(spans, random);
    return joinSpans(text, spans);
}

QString ZReverseLines::name() const {
    return QStringLiteral("Reverse Lines");
}

// Marks the start of the run before the result is made; these transforms cannot fail, so success
// is always true.
void ZReverseLines::run(Completion completion) {
    willRun();
    complete(completion, reversingLines(text), true);
}

QString ZReverseCharacters::name() const {
    return QStringLiteral("Reverse Characters");
}

void ZReverseCharacters::run(Completion completion) {
    willRun();
    complete(completion, reversingCharacters(text), true);
}

QString ZShuffleLines::name() const {
    return QStringLiteral("Shuffle Lines");
}

void ZShuffleLines::run(Completion completion) {
    willRun();
    complete(completion, shufflingLines(text), true);
}

QString ZShuffleCharacters::name() const {
    return QStringLiteral("Shuffle Characters");
}

void ZShuffleCharacters::run(Completion completion) {
    willRun();
    complete(completion, shufflingCharacters(text), true);
}

}  // namespace scrivloom
