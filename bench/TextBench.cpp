// Throughput of the character, word and set scans that commands run over whole
// notes, on a generated 10 MB (UTF-8 size) text mixing scripts, combining
// marks, emoji sequences and line breaks.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Sentences.h"

namespace {

// The size is counted in UTF-8 bytes, in decimal megabytes; the generator stops at the first word
// and separator that reach it, so the text can run past it by at most one pair.
constexpr qsizetype kTextBytes = 10 * 1000 * 1000;

// The text is built once, on the first call, which each benchmark makes before its timed loop, so
// building it is never timed.
const QString& mixedText() {
    static const QString text = [] {
        // Every piece is a separate Unicode case: composed and combining accents, Cyrillic, Greek,
        // Japanese, Arabic, Devanagari, a joined family emoji, a flag pair, a decimal number, an
        // apostrophe and a full stop.
        const std::array<QString, 16> words = {
            QStringLiteral("the"),
            QStringLiteral("quick"),
            QStringLiteral("brown"),
            QString::fromUtf16(u"café"),
            QString::fromUtf16(u"naïve"),
            QString::fromUtf16(u"e\u0301le\u0300ve"),
            QString::fromUtf16(u"Привет"),
            QString::fromUtf16(u"λόγος"),
            QString::fromUtf16(u"日本語の文章"),
            QString::fromUtf16(u"مرحبا"),
            QString::fromUtf16(u"नमस्ते"),
            QString::fromUtf16(u"\U0001F469\u200D\U0001F469\u200D\U0001F467"),
            QString::fromUtf16(u"\U0001F1EB\U0001F1F7"),
            QStringLiteral("3.14"),
            QStringLiteral("don't"),
            QStringLiteral("end."),
        };
        // The plain space appears twice, so half the separators are spaces and a quarter each are
        // comma-tab and newline.
        const std::array<QString, 4> separators = {QStringLiteral(" "), QStringLiteral(" "),
                                                   QStringLiteral(",\t"), QStringLiteral("\n")};
        QString built;
        qsizetype bytes = 0;
        std::uint32_t state = 12345;  // a fixed linear congruential sequence: the same text every run
        while (bytes < kTextBytes) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is fully defined.
            state = state * 1664525u + 1013904223u;
            // The word comes from bits 8 and up and the separator from bits 20 and up, away from
            // the low bits, whose cycles are short in such a generator.
            const QString& word = words[(state >> 8) % words.size()];
            const QString& separator = separators[(state >> 20) % separators.size()];
            built += word;
            built += separator;
            // Each piece is converted to UTF-8 only to add its length, so the total tracks the
            // text's UTF-8 size.
            bytes += word.toUtf8().size() + separator.toUtf8().size();
        }
        return built;
    }();
    return text;
}

void setThroughput(benchmark::State& state) {
    // The static holds the UTF-8 size after the first call, so the whole text is converted once
    // for all benchmarks.
    static const qsizetype bytes = mixedText().toUtf8().size();
    // Throughput is reported per UTF-8 byte, though every scan reads the UTF-16 string.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_GraphemeCount(benchmark::State& state) {
    const QString& text = mixedText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::graphemeCount(text));
    }
    setThroughput(state);
}
BENCHMARK(BM_GraphemeCount)->Unit(benchmark::kMillisecond);

void BM_ForEachGrapheme(benchmark::State& state) {
    const QString& text = mixedText();
    for (auto _ : state) {
        qsizetype units = 0;
        // Adding up each cluster's UTF-16 length gives the callback work whose result is kept
        // alive below.
        platform::forEachGrapheme(text, [&](QStringView character) {
            units += character.size();
            return true;
        });
        benchmark::DoNotOptimize(units);
    }
    setThroughput(state);
}
BENCHMARK(BM_ForEachGrapheme)->Unit(benchmark::kMillisecond);

void BM_WordRanges(benchmark::State& state) {
    const QString& text = mixedText();
    for (auto _ : state) {
        // Only the number of ranges is kept.
        benchmark::DoNotOptimize(platform::wordRanges(text).size());
    }
    setThroughput(state);
}
BENCHMARK(BM_WordRanges)->Unit(benchmark::kMillisecond);

void BM_WhitespaceSplitWordCount(benchmark::State& state) {
    const QString& text = mixedText();
    for (auto _ : state) {
        qsizetype words = 0;
        for (const QString& piece : platform::splitAtWhitespaceAndNewlines(text)) {
            // Only non-empty pieces count as words.
            words += piece.isEmpty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(words);
    }
    setThroughput(state);
}
BENCHMARK(BM_WhitespaceSplitWordCount)->Unit(benchmark::kMillisecond);

void BM_CharacterSetScan(benchmark::State& state) {
    // Every scalar tested against a set, the way the keep and remove filters do.
    const QString& text = mixedText();
    // The set is fetched once, outside the timed loop.
    const platform::CharacterSet& letters = platform::CharacterSet::letters();
    for (auto _ : state) {
        qsizetype members = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t scalar = text[i].unicode();
            // A high surrogate followed by another unit is joined with it into one scalar, and the
            // index skips that unit. For example, U+1F469 is stored as D83D DC69 and tested as
            // 0x1F469. A high surrogate at the very end is tested as it stands.
            if (text[i].isHighSurrogate() && i + 1 < text.size()) {
                scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            members += letters.contains(scalar) ? 1 : 0;
        }
        benchmark::DoNotOptimize(members);
    }
    setThroughput(state);
}
BENCHMARK(BM_CharacterSetScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
