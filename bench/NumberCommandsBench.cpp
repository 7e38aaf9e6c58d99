// Throughput of the number commands on the shared 10 MB, 200 000-line text
// (see ProseCorpus.h), which has a number or price every few words.
#include "Application/Transforms/NumbersInText.h"
#include "bench/ProseCorpus.h"

namespace {

using scrivloom::NumberCombination;
using scrivloom::NumberWordStyle;

// Sums the numbers found in the text.
void AddNumbers(benchmark::State& state) {
    prosebench::measure(
        state, [](const QString& t) { return scrivloom::combiningNumbers(t, NumberCombination::Sum); });
}

// The function is passed directly rather than wrapped in a lambda, since it already takes the text
// as its only argument.
void FormatAsCurrency(benchmark::State& state) {
    prosebench::measure(state, scrivloom::formattingNumbersAsCurrency);
}

// This and the next two benchmarks call formattingNumberWords on identical input and change only
// the style, so their times compare the styles directly.
void FormatAsScientific(benchmark::State& state) {
    prosebench::measure(state, [](const QString& t) {
        return scrivloom::formattingNumberWords(t, NumberWordStyle::Scientific);
    });
}

void FormatAsOrdinal(benchmark::State& state) {
    prosebench::measure(state, [](const QString& t) {
        return scrivloom::formattingNumberWords(t, NumberWordStyle::Ordinal);
    });
}

void SpellOutNumbers(benchmark::State& state) {
    prosebench::measure(state, [](const QString& t) {
        return scrivloom::formattingNumberWords(t, NumberWordStyle::SpellOut);
    });
}

// Passes 6 as addingLeadingZeros' second argument.
void AddLeadingZeros(benchmark::State& state) {
    prosebench::measure(state, [](const QString& t) { return scrivloom::addingLeadingZeros(t, 6); });
}

// Registered in milliseconds, the unit that fits a pass over 10 MB.
BENCHMARK(AddNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatAsCurrency)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatAsScientific)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatAsOrdinal)->Unit(benchmark::kMillisecond);
BENCHMARK(SpellOutNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(AddLeadingZeros)->Unit(benchmark::kMillisecond);

}  // namespace

// The shared main from ProseCorpus.h runs every benchmark registered above.
int main(int argc, char** argv) {
    return prosebench::runBenchmarks(argc, argv);
}
