// Throughput of Base64 and percent-encoding on the shared 10 MB, 200 000-line
// text (see ProseCorpus.h). Decoding is measured on the encoded corpus and
// reported per byte of the decoded text, so both directions compare.
#include "Application/Transforms/TextEncodings.h"
#include "bench/ProseCorpus.h"

namespace {

void Base64Encode(benchmark::State& state) {
    prosebench::measure(state, scrivloom::base64Encoded);
}

void Base64Decode(benchmark::State& state) {
    static const QString encoded = scrivloom::base64Encoded(prosebench::proseCorpus());
    prosebench::measure(state, encoded, prosebench::proseCorpusBytes(), scrivloom::base64Decoded);
}

void URLEncode(benchmark::State& state) {
    prosebench::measure(state, scrivloom::percentEncodedEveryByte);
}

void URLDecode(benchmark::State& state) {
    static const QString encoded = scrivloom::percentEncodedEveryByte(prosebench::proseCorpus());
    prosebench::measure(state, encoded, prosebench::proseCorpusBytes(), scrivloom::percentDecoded);
}

BENCHMARK(Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(URLEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(URLDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return prosebench::runBenchmarks(argc, argv);
}
