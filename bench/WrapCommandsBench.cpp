// Throughput of the wrap and unwrap commands on the shared 10 MB, 200 000-line
// text (see LineCorpus.h), at the default width of 80.
#include "Application/Commands/WrapCommands.h"
#include "Application/Transforms/TextWrapping.h"
#include "bench/LineCorpus.h"

namespace {

void WordWrap(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::wordWrapped(t, 80); });
}

void CharacterWrap(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::characterWrapped(t, 80); });
}

// Reads its width from the settings; unset, that is 80.
void WordWrapRespectingCodeComments(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::wrapRespectingCodeComments(t); });
}

void UnwrapLines(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::unwrappingLines(t); });
}

void UnwrapLinesKeepBlankLines(benchmark::State& state) {
    linebench::measure(state,
                       [](const QString& t) { return scrivloom::unwrappingLinesKeepingBlankLines(t); });
}

BENCHMARK(WordWrap)->Unit(benchmark::kMillisecond);
BENCHMARK(CharacterWrap)->Unit(benchmark::kMillisecond);
BENCHMARK(WordWrapRespectingCodeComments)->Unit(benchmark::kMillisecond);
BENCHMARK(UnwrapLines)->Unit(benchmark::kMillisecond);
BENCHMARK(UnwrapLinesKeepBlankLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return linebench::runBenchmarks(argc, argv);
}
