// Throughput of password encryption and decryption of the shared 10 MB,
// 200 000-line text (see ProseCorpus.h).
#include "Application/Commands/AESCommands.h"
#include "bench/ProseCorpus.h"

namespace {

// Each iteration encrypts the shared corpus with the fixed password "pw".
void EncryptAES(benchmark::State& state) {
    prosebench::measure(
        state, [](const QString& text) { return scrivloom::encryptedText(text, QStringLiteral("pw")); });
}

void DecryptAES(benchmark::State& state) {
    // The ciphertext is made on the first call, before the measured loop starts, so its encryption
    // is not timed; the plain corpus's size is passed as the byte count, so both benchmarks are
    // reported against the same figure.
    static const QString encrypted =
        *scrivloom::encryptedText(prosebench::proseCorpus(), QStringLiteral("pw"));
    prosebench::measure(state, encrypted, prosebench::proseCorpusBytes(), [](const QString& text) {
        return scrivloom::decryptedText(text, QStringLiteral("pw"));
    });
}

BENCHMARK(EncryptAES)->Unit(benchmark::kMillisecond);
BENCHMARK(DecryptAES)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return prosebench::runBenchmarks(argc, argv);
}
