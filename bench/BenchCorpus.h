// What the text benchmarks share: a text made once and measured in UTF-8
// bytes, a loop that reports bytes/s, and the main of every program built on a
// text, which takes `--write-input=FILE` to write that text as UTF-8 to FILE
// and exit, so other tools can be timed on the very same text.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <cstdint>

namespace benchcorpus {

// The size of `text` in UTF-8.
std::int64_t utf8Size(const QString& text);

// A benchmark text and its UTF-8 size, the unit system tools count in.
struct Corpus {
    explicit Corpus(QString text);

    QString text;
    std::int64_t bytes;
};

// Runs `transform` on `input` once per iteration and reports `bytes` per
// iteration as bytes/s.
template <typename Transform>
void measure(benchmark::State& state, const QString& input, std::int64_t bytes, Transform transform) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(transform(input));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

// The same on the whole of `corpus`.
template <typename Transform>
void measure(benchmark::State& state, const Corpus& corpus, Transform transform) {
    measure(state, corpus.text, corpus.bytes, transform);
}

// The main of a benchmark program on the text `corpus` makes: with
// `--write-input=FILE` it writes the text to FILE and returns 0; otherwise it
// binds the main thread, makes the text before the first benchmark (so no
// benchmark's time includes it), calls `registerBenchmarks` when given and runs
// the benchmarks the arguments select. The locale is "en_US" either way.
int runBenchmarks(int argc, char** argv, const Corpus& (*corpus)(), void (*registerBenchmarks)() = nullptr);

}  // namespace benchcorpus
