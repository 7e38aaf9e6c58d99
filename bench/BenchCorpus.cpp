/*
 * Implements the shared text-benchmark main and its helpers: the corpus is built once before
 * timing begins, or written out instead when the caller asks for it.
 */
#include "bench/BenchCorpus.h"

#include <QByteArray>
#include <fstream>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Text/Locale.h"

namespace benchcorpus {

namespace {

// The file named by a `--write-input=FILE` argument, or nothing.
const char* inputFileArgument(int argc, char** argv) {
    constexpr std::string_view flag = "--write-input=";
    // Scanning starts at 1 to skip the program name, and the first matching argument wins;
    // "--write-input=/tmp/x" yields a pointer to "/tmp/x" inside argv itself.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(flag)) {
            return argv[i] + flag.size();
        }
    }
    return nullptr;
}

}  // namespace

// Counts encoded bytes rather than characters: "café" is 4 characters but 5 bytes.
std::int64_t utf8Size(const QString& text) {
    return text.toUtf8().size();
}

// bytes reads this->text because the parameter has already been moved from; it works because text
// is declared before bytes.
Corpus::Corpus(QString text) : text(std::move(text)), bytes(utf8Size(this->text)) {}

int runBenchmarks(int argc, char** argv, const Corpus& (*corpus)(), void (*registerBenchmarks)()) {
    // The locale is set first, so the written text and the timed text are made under the same
    // locale.
    platform::setCurrentLocale("en_US");
    if (const char* file = inputFileArgument(argc, argv)) {
        // Writing the input returns before the main thread is bound or any benchmark is
        // registered.
        const QByteArray bytes = corpus().text.toUtf8();
        std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
        return 0;
    }
    platform::Dispatch::bindMainThread();
    corpus();
    // A null registerBenchmarks is allowed, for programs whose benchmarks register themselves
    // statically.
    if (registerBenchmarks) {
        registerBenchmarks();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchcorpus
