// Throughput of the shared string helpers on a 10 MB note: they run on whole
// notes (statistics panel, wrap commands), so they must stay linear.
#include <benchmark/benchmark.h>

#include <QString>

#include "Application/Transforms/StringExtensions.h"
#include "Application/Transforms/TextStatistics.h"
#include "Application/Transforms/TextWrapping.h"

namespace {

// About 10 MB of UTF-16 text: prose with punctuation, line breaks, a few
// accented letters, combining marks and flags, so every path is taken.
const QString& tenMegabyteText() {
    static const QString text = [] {
        const QString paragraph = QString::fromUtf8(
            "The quick brown fox jumps over the lazy dog. Caf\u00e9 au lait, cafe\u0301 noir!\r\n"
            "Flags \U0001F1E9\U0001F1EA and \U0001F1EB\U0001F1F7 travel together; numbers 12,345.67 too.\n"
            "A rather long word: antidisestablishmentarianism, then   spaced   words.\n\n");
        QString result;
        const qsizetype target = 10 * 1024 * 1024 / 2;
        result.reserve(target + paragraph.size());
        while (result.size() < target) {
            result += paragraph;
        }
        return result;
    }();
    return text;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * tenMegabyteText().size() * 2);
}

void BM_WordCount(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrivloom::wordCount(tenMegabyteText()));
    }
    setBytes(state);
}

void BM_TextStatistics(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrivloom::textStatistics(tenMegabyteText()));
    }
    setBytes(state);
}

void BM_WordWrapped(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrivloom::wordWrapped(tenMegabyteText(), int(state.range(0))));
    }
    setBytes(state);
}

void BM_CharacterWrapped(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrivloom::characterWrapped(tenMegabyteText(), 80));
    }
    setBytes(state);
}

void BM_KeepingCharacters(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            scrivloom::keepingCharacters(tenMegabyteText(), platform::CharacterSet::alphanumerics()));
    }
    setBytes(state);
}

BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordWrapped)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharacterWrapped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeepingCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
