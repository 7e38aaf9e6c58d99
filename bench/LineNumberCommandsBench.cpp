// Throughput of line numbering on the shared 10 MB, 200 000-line text (see
// LineCorpus.h).
#include "Application/Commands/LineNumberCommands.h"
#include "bench/LineCorpus.h"

namespace {

using scrivloom::LineNumberStyle;

// Each benchmark numbers every line of the shared text with a space as the second argument. They
// differ only in LineNumberStyle, and this one leaves the style to numberLines' default.
void AddLineNumbers(benchmark::State& state) {
    linebench::measure(state, [](const QString& t) { return scrivloom::numberLines(t, " "); });
}

void AddLineNumbersOrdinal(benchmark::State& state) {
    linebench::measure(
        state, [](const QString& t) { return scrivloom::numberLines(t, " ", LineNumberStyle::Ordinal); });
}

void AddLineNumbersRomanNumerals(benchmark::State& state) {
    linebench::measure(
        state, [](const QString& t) { return scrivloom::numberLines(t, " ", LineNumberStyle::Roman); });
}

// Registered in milliseconds, since one pass over 10 MB takes far longer than a microsecond.
BENCHMARK(AddLineNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(AddLineNumbersOrdinal)->Unit(benchmark::kMillisecond);
BENCHMARK(AddLineNumbersRomanNumerals)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return linebench::runBenchmarks(argc, argv);
}
