// Throughput of the sorting and de-duplication commands on the shared
// 10 MB, 200 000-line text (see LineCorpus.h).
#include "Application/Transforms/LineKeySort.h"
#include "Application/Transforms/LineSorting.h"
#include "bench/LineCorpus.h"

namespace {

using scrivloom::DuplicateRule;
using scrivloom::StringCompareOptions;

// The last argument of sortLines picks the direction: false here for ascending, true in
// SortDescending.
void SortAscending(benchmark::State& state) {
    linebench::measure(
        state, [](const QString& t) { return scrivloom::sortLines(t, StringCompareOptions::None, false); });
}

void SortDescending(benchmark::State& state) {
    linebench::measure(
        state, [](const QString& t) { return scrivloom::sortLines(t, StringCompareOptions::None, true); });
}

// Same as the plain sorts, but lines are compared with StringCompareOptions::CaseInsensitive, so
// the cost of case folding shows against SortAscending.
void SortAscendingIgnoreCase(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) {
        return scrivloom::sortLines(t, StringCompareOptions::CaseInsensitive, false);
    });
}

void SortDescendingIgnoreCase(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) {
        return scrivloom::sortLines(t, StringCompareOptions::CaseInsensitive, true);
    });
}

// The sort in a given number of runs merged, whatever processors are free:
// for profiling the runs and their merge.
void SortAscendingInRuns(benchmark::State& state) {
    // The lambda captures state by reference to read range(0) on each call. That value is the
    // number of runs from the registration below: 1, 8 or 16.
    linebench::measure(state, [&state](const QString& t) {
        return scrivloom::sortLinesByKeyInRuns(t, false, false, std::size_t(state.range(0)));
    });
}

// The boolean again chooses the direction: false here, true in SortDescendingNumerically.
void SortAscendingNumerically(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::sortLinesNumerically(t, false); });
}

void SortDescendingNumerically(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::sortLinesNumerically(t, true); });
}

// An empty brace list leaves every option at its default. The variants below switch on
// ignoreWhitespace, ignoreCase or both, by designated initializers.
void RemoveDuplicates(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::removingDuplicateLines(t, {}); });
}

void RemoveDuplicatesIgnoringWhitespace(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) {
        return scrivloom::removingDuplicateLines(t, {.ignoreWhitespace = true});
    });
}

void RemoveDuplicatesIgnoringCase(benchmark::State& state) {
    linebench::measure(
        state, [](const QString& t) { return scrivloom::removingDuplicateLines(t, {.ignoreCase = true}); });
}

void RemoveDuplicatesIgnoringWhitespaceAndCase(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) {
        return scrivloom::removingDuplicateLines(t, {.ignoreWhitespace = true, .ignoreCase = true});
    });
}

BENCHMARK(SortAscending)->Unit(benchmark::kMillisecond);
BENCHMARK(SortDescending)->Unit(benchmark::kMillisecond);
BENCHMARK(SortAscendingIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(SortDescendingIgnoreCase)->Unit(benchmark::kMillisecond);
// Each Arg registers a separate instance, so the runs sort is measured three times: once with 1
// run, once with 8 and once with 16.
BENCHMARK(SortAscendingInRuns)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(SortAscendingNumerically)->Unit(benchmark::kMillisecond);
BENCHMARK(SortDescendingNumerically)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveDuplicates)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveDuplicatesIgnoringWhitespace)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveDuplicatesIgnoringCase)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveDuplicatesIgnoringWhitespaceAndCase)->Unit(benchmark::kMillisecond);

}  // namespace

// Hands the command line to linebench::runBenchmarks, which runs every benchmark registered above.
int main(int argc, char** argv) {
    return linebench::runBenchmarks(argc, argv);
}
