// Throughput of the line filters on the shared 10 MB, 200 000-line text (see
// LineCorpus.h); the search text is the one the answer of the prompt would be.
#include "Application/Transforms/LineFiltering.h"
#include "bench/LineCorpus.h"

namespace {

using scrivloom::LineFilter;

void KeepLinesContaining(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) {
        return scrivloom::filteringLinesContaining(t, "fox", LineFilter::Keep);
    });
}

void RemoveLinesContaining(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) {
        return scrivloom::filteringLinesContaining(t, "fox", LineFilter::Remove);
    });
}

void RemoveLinesContainingAccented(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) {
        return scrivloom::filteringLinesContaining(t, QStringLiteral("caf\u00e9"), LineFilter::Remove);
    });
}

void RemoveBlankLines(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::removingBlankLines(t); });
}

BENCHMARK(KeepLinesContaining)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveLinesContaining)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveLinesContainingAccented)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveBlankLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return linebench::runBenchmarks(argc, argv);
}
