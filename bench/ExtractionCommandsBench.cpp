// Throughput of the extraction commands on the shared 10 MB, 200 000-line
// text (see ProseCorpus.h), which has an item to find every few words.
#include "Application/Transforms/ItemExtraction.h"
#include "bench/ProseCorpus.h"

namespace {

using platform::DataType;

// Each lambda fixes the detector's data type, so measure gets a function of the text alone, which
// it runs over the shared corpus.
void KeepPhoneNumbers(benchmark::State& state) {
    prosebench::measure(
        state, [](const QString& t) { return scrivloom::keepingDetectedItems(t, DataType::PhoneNumber); });
}

void KeepAddresses(benchmark::State& state) {
    prosebench::measure(
        state, [](const QString& t) { return scrivloom::keepingDetectedItems(t, DataType::Address); });
}

void KeepDates(benchmark::State& state) {
    prosebench::measure(state,
                        [](const QString& t) { return scrivloom::keepingDetectedItems(t, DataType::Date); });
}

// Emails and URLs have functions of their own rather than a data type, but they are still wrapped
// as a function of the text.
void KeepEmails(benchmark::State& state) {
    prosebench::measure(state, [](const QString& t) { return scrivloom::keepingEmailAddresses(t); });
}

void KeepURLs(benchmark::State& state) {
    prosebench::measure(state, [](const QString& text) { return scrivloom::keepingURLs(text); });
}

void ConvertURLsToMarkdownLinks(benchmark::State& state) {
    // Passed to measure as it stands, with no lambda around it.
    prosebench::measure(state, scrivloom::convertingURLsToMarkdownLinks);
}

BENCHMARK(KeepPhoneNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(KeepAddresses)->Unit(benchmark::kMillisecond);
BENCHMARK(KeepDates)->Unit(benchmark::kMillisecond);
BENCHMARK(KeepEmails)->Unit(benchmark::kMillisecond);
BENCHMARK(KeepURLs)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertURLsToMarkdownLinks)->Unit(benchmark::kMillisecond);

}  // namespace

// Starts the registered benchmarks through prosebench::runBenchmarks rather than BENCHMARK_MAIN,
// as the encoding benchmarks on the same corpus do.
int main(int argc, char** argv) {
    return prosebench::runBenchmarks(argc, argv);
}
