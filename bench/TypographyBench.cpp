// Smart punctuation and title case of a 10 MB text, each run as the
// application runs it: the command's own run(), its perl program started by
// the process runner with the text on standard input, and the result back on
// the main queue (bytes/s of the input, by the wall clock: the work is in
// another process).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include "Application/Commands/RunRecords.h"
#include "Application/Markdown/PerlScriptCommands.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/Foundation/Dispatch.h"

namespace {

const QString& prose() {
    static const QString text = [] {
        const QStringList sentences = {
            QStringLiteral("\"It's a small world,\" she said -- and the rest... well, that's history. "),
            QStringLiteral("the lord of the rings: the return of the king, step-by-step. "),
            QStringLiteral("'Quoted' words, an ellipsis... and a dash --- all on example.com today.\n"),
        };
        QString made;
        for (int i = 0; made.size() < 10'000'000; ++i) {
            made += sentences[i % sentences.size()];
        }
        return made;
    }();
    return text;
}

template <class CommandClass>
void runCommand(benchmark::State& state) {
    for (auto _ : state) {
        CommandClass command;
        command.text = prose();
        bool done = false;
        bool succeeded = false;
        scrivloom::RunRecords records;
        command.start([&](scrivloom::Command::BusyStart busy) { records.begin(command, busy, nullptr); },
                      [&](std::optional<QString> text, bool success) {
                          benchmark::DoNotOptimize(text);
                          succeeded = success && text.has_value();
                          done = true;
                      });
        platform::MainLoop::runUntil([&] { return done; }, 600);
        if (!succeeded) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * prose().toUtf8().size());
}

void SmartPunctuation(benchmark::State& state) {
    runCommand<scrivloom::ZSmartPunctuation>(state);
}
BENCHMARK(SmartPunctuation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void TitleCase(benchmark::State& state) {
    runCommand<scrivloom::ZQVTitleCase>(state);
}
BENCHMARK(TitleCase)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    platform::Dispatch::bindMainThread();
    platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
    prose();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
