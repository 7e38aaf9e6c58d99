// Throughput of reversing, shuffling, prepending and appending on the shared
// 10 MB, 200 000-line text (see LineCorpus.h).
#include "Application/Commands/PrependAppendCommands.h"
#include "Application/Transforms/ReverseAndShuffle.h"
#include "bench/LineCorpus.h"

namespace {

using scrivloom::AffixPosition;

// Each benchmark gives linebench::measure a lambda that takes the shared text and returns the
// transformed text. The work timed is only what that lambda does.
void ReverseLines(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::reversingLines(t); });
}

void ReverseCharacters(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::reversingCharacters(t); });
}

void ShuffleLines(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::shufflingLines(t); });
}

void ShuffleCharacters(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::shufflingCharacters(t); });
}

// Prepend puts "> " at the start of every line; Append below adds ";" at the end of each.
void PrependLinesWith(benchmark::State& state) {
    linebench::measure(
        state, [](const QString& t) { return scrivloom::affixingLines(t, "> ", AffixPosition::Prepend); });
}

void AppendLinesWith(benchmark::State& state) {
    linebench::measure(
        state, [](const QString& t) { return scrivloom::affixingLines(t, ";", AffixPosition::Append); });
}

// Times are reported in milliseconds, the scale at which whole-corpus transforms run.
BENCHMARK(ReverseLines)->Unit(benchmark::kMillisecond);
BENCHMARK(ReverseCharacters)->Unit(benchmark::kMillisecond);
BENCHMARK(ShuffleLines)->Unit(benchmark::kMillisecond);
BENCHMARK(ShuffleCharacters)->Unit(benchmark::kMillisecond);
BENCHMARK(PrependLinesWith)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendLinesWith)->Unit(benchmark::kMillisecond);

}  // namespace

// Builds the corpus and runs the registered benchmarks through linebench's shared main.
int main(int argc, char** argv) {
    return linebench::runBenchmarks(argc, argv);
}
