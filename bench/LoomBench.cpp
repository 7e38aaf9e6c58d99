// Markdown to HTML and Markdown to styled text, in memory (bytes/s of
// Markdown). With `--write-input=FILE` it writes the 10 MB Markdown text to
// FILE and exits, so compare-cmark.sh can time the cmark program on the
// very same text.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <cstring>

#include "Loom/Loom.h"
#include "Loom/LoomDefaultStyle.h"
#include "bench/MarkdownCorpus.h"

namespace {

constexpr std::int64_t kHtmlBytes = 10'000'000;
constexpr std::int64_t kStyledBytes = 1'000'000;

const QString& corpus(std::int64_t bytes) {
    static const QString html = loombench::markdownCorpus(kHtmlBytes);
    static const QString styled = loombench::markdownCorpus(kStyledBytes);
    return bytes == kHtmlBytes ? html : styled;
}

void MarkdownToHTML(benchmark::State& state) {
    const loom::Loom loom(corpus(kHtmlBytes));
    for (auto _ : state) {
        benchmark::DoNotOptimize(loom.markdownToHTML(loom::LoomOptions::unsafe));
    }
    state.SetBytesProcessed(state.iterations() * loom.markdownString.toUtf8().size());
}
BENCHMARK(MarkdownToHTML)->Unit(benchmark::kMillisecond);

void MarkdownToAttributedString(benchmark::State& state) {
    const loom::Loom loom(corpus(kStyledBytes));
    auto styler = std::make_shared<loom::LoomStyler>(loom::defaultStylerConfiguration());
    for (auto _ : state) {
        benchmark::DoNotOptimize(loom.markdownToAttributedString(loom::LoomOptions::none(), styler));
    }
    state.SetBytesProcessed(state.iterations() * loom.markdownString.toUtf8().size());
}
BENCHMARK(MarkdownToAttributedString)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kWriteInput = "--write-input=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kWriteInput, std::strlen(kWriteInput)) == 0) {
            QFile file(QString::fromLocal8Bit(argv[i] + std::strlen(kWriteInput)));
            return file.open(QIODevice::WriteOnly) && file.write(corpus(kHtmlBytes).toUtf8()) >= 0 ? 0 : 1;
        }
    }
    // Fonts are measured while styling, which needs a GUI application (offscreen is enough).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
