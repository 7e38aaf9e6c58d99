#include "Application/Transforms/ReverseAndShuffle.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {
namespace {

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
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    spans.reserve(std::size_t(text.size()));
    platform::walkCharacters(text, [&](qsizetype start, qsizetype end) {
        spans.emplace_back(start, end - start);
        return true;
    });
    return spans;
}

QString joinSpans(const QString& text, const std::vector<std::pair<qsizetype, qsizetype>>& spans) {
    QString result = platform::uninitializedText(text.size());
    QChar* out = result.data();
    const QChar* source = text.constData();
    // Spans are one or two units long as a rule: a plain loop beats a copy call.
    for (const auto& [start, length] : spans) {
        for (qsizetype k = 0; k < length; ++k) {
            *out++ = source[start + k];
        }
    }
    return result;
}

// The lines as (start, length) spans of `Offset`: half the size of views for
// any text under 4 Gi units, so the list a shuffle reorders stays small.
template <typename Offset>
QString shufflingLineSpans(const QString& text, const RandomSource& random) {
    std::vector<std::pair<Offset, Offset>> lines;
    lines.reserve(std::size_t(text.size() / 40 + 1));
    platform::forEachLine(text, [&](QStringView line) {
        lines.emplace_back(Offset(line.data() - text.constData()), Offset(line.size()));
    });
    shuffle(lines, random);
    // Every break becomes one "\n", so the result is as long as the text. A
    // long one is written in runs of lines on several threads, which share
    // the first writing of its fresh memory: each run's length tells where
    // the next one starts.
    QString result = platform::uninitializedText(text.size());
    const QChar* const source = text.constData();
    const std::size_t count = lines.size();
    const std::size_t runs = platform::partsForText(text.size());
    const auto firstOf = [&](std::size_t run) { return count * run / runs; };
    std::vector<qsizetype> starts(runs + 1, 0);
    platform::Dispatch::concurrentPerform(runs, [&](std::size_t run) {
        for (std::size_t i = firstOf(run); i < firstOf(run + 1); ++i) {
            starts[run + 1] += (i > 0 ? 1 : 0) + qsizetype(lines[i].second);
        }
    });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    platform::Dispatch::concurrentPerform(runs, [&](std::size_t run) {
        QChar* out = result.data() + starts[run];
        for (std::size_t i = firstOf(run); i < firstOf(run + 1); ++i) {
            if (i > 0) {
                *out++ = u'\n';
            }
            out = std::copy_n(source + lines[i].first, lines[i].second, out);
        }
    });
    return result;
}

// Writes the lines of `text` last to first, each break as one "\n", to
// `out` (room for text.size() units). The text is read once, from its end,
// each line copied while it is in cache.
void reverseLinesInto(QStringView text, QChar* out) {
    const QChar* const source = text.data();
    qsizetype end = text.size();
    for (;;) {
        const qsizetype lineBreak = platform::previousLineBreak(text, end);
        out = std::copy(source + lineBreak + 1, source + end, out);
        if (lineBreak < 0) {
            return;
        }
        *out++ = u'\n';
        end = lineBreak;
    }
}

}  // namespace

std::uint32_t systemRandom(std::uint32_t upperBound) {
    // Seeded once per thread from the system's entropy; asking the kernel for
    // every draw would make shuffling a large text take seconds.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return std::uniform_int_distribution<std::uint32_t>(0, upperBound - 1)(generator);
}

QString reversingLines(const QString& text) {
    // Every break becomes one "\n", so the result is as long as the text, and
    // the lines of a part of the text that ends at a break land in a part of
    // the result of the same length: a long text is reversed in parts on
    // several threads, which share the first writing of the result's fresh
    // memory, most of the cost.
    const qsizetype size = text.size();
    QString result = platform::uninitializedText(size);
    QChar* const out = result.data();
    const std::vector<QStringView> parts = platform::lineParts(text, platform::partsForText(size));
    // The break that ends a part becomes the "\n" before the lines of the
    // part ahead of it.
    platform::Dispatch::concurrentPerform(parts.size(), [&](std::size_t i) {
        const qsizetype start = parts[i].data() - text.data();
        const qsizetype end = start + parts[i].size();
        reverseLinesInto(parts[i], out + (size - end));
        if (i > 0) {
            out[size - start] = u'\n';
        }
    });
    return result;
}

QString reversingCharacters(const QString& text) {
    // Each character goes straight to its mirrored place in the result.
    QString result = platform::uninitializedText(text.size());
    QChar* const end = result.data() + result.size();
    platform::forEachCharacter(text, [&](QStringView character) {
        const qsizetype start = character.data() - text.data();
        std::copy(character.begin(), character.end(), end - (start + character.size()));
        return true;
    });
    return result;
}

QString shufflingLines(const QString& text, const RandomSource& random) {
    return text.size() <= qsizetype(std::numeric_limits<std::uint32_t>::max())
               ? shufflingLineSpans<std::uint32_t>(text, random)
               : shufflingLineSpans<qsizetype>(text, random);
}

QString shufflingCharacters(const QString& text, const RandomSource& random) {
    auto spans = characterSpans(text);
    shuffle(spans, random);
    return joinSpans(text, spans);
}

}  // namespace scrivloom
