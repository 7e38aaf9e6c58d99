// What the editor window keeps resident once it is done with something: a
// long run of whole-note commands of mixed kinds on a large note, each run as
// a menu runs it, and pastes the note refuses for their size. Every case
// runs once on a fresh window and reports the process's resident memory as
// counters: what the histories give back, and what a refused edit leaves,
// must give its memory back. The widgets draw offscreen.
#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTextDocument>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Application/Editor/NoteTextView.h"
#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/CommandRunner.h"
#include "Platform/Foundation/Dispatch.h"
#include "bench/AnsweringShell.h"
#include "bench/BenchEditor.h"
#include "bench/CommandsByTitle.h"

namespace {

using benchcorpus::Editor;
using benchcorpus::idle;
using benchcorpus::waitFor;

constexpr qsizetype kMegabyte = 1000 * 1000;

// Fifty whole-note commands in a row on a note of `MB` megabytes, each made
// and run as a menu runs it (the runner takes the note, keeps the run in the
// history and puts the result in as one undoable edit), 100 ms apart, by
// turns: the two sorts, the two changes of case, the lines reversed, blank
// lines removed and a person's script. The resident memory once the window
// has rested after 5, 20 and 50 of them, and the undo steps the note keeps.
void BM_MixedWholeNoteCommands(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(benchcorpus::makeNote(qsizetype(state.range(0)) * kMegabyte, 0));
        editor.open(true);
        idle(1500);
        const std::filesystem::path folder = editor.home() / "scripts";
        std::filesystem::create_directories(folder);
        const std::string script = (folder / "Swap Case.js").string();
        std::ofstream(script) << "function perLine(line) {\n"
                                 "  return (line === line.toUpperCase() ? line.toLowerCase()"
                                 " : line.toUpperCase()) + '\\n';\n}\n";
        answeringshell::AnsweringShell shell{QString()};
        scrivloom::CommandRunner runner([&editor]() -> scrivloom::NotePane* { return &editor.controller(); },
                                        shell);
        const std::array<QString, 6> titles = {
            QStringLiteral("Sort Ascending"),  QStringLiteral("Convert to Uppercase"),
            QStringLiteral("Reverse Lines"),   QStringLiteral("Convert to Lowercase"),
            QStringLiteral("Sort Descending"), QStringLiteral("Remove Blank Lines"),
        };
        state.counters["idle RSS MB"] = benchcorpus::residentMB();
        for (int run = 1; run <= 50; ++run) {
            const std::size_t turn = std::size_t(run - 1) % (titles.size() + 1);
            std::shared_ptr<scrivloom::Command> command =
                turn == titles.size()
                    ? std::make_shared<scrivloom::ZRunScript>(scrivloom::ScriptManager::JSScript{script})
                    : commandsbytitle::makeCommand(titles[turn]);
            if (!command || !runner.runCommand(command, scrivloom::CompletionKind::SuccessOnly) ||
                !waitFor([&] { return !runner.isRunPending() && !editor.view().isReplacing(); }, 120)) {
                state.SkipWithError("a command did not run");
                return;
            }
            editor.view().viewport()->repaint();
            idle(100);
            if (run == 5 || run == 20 || run == 50) {
                idle(1500);
                state.counters["RSS after " + std::to_string(run) + " MB"] = benchcorpus::residentMB();
            }
        }
        state.counters["undo steps kept"] = editor.view().document()->availableUndoSteps();
        state.counters["peak RSS MB"] = benchcorpus::peakResidentMB();
    }
}
BENCHMARK(BM_MixedWholeNoteCommands)->Arg(10)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);

// Three pastes of a text of 101 MB, each refused for taking the note past
// the 100 MB it may hold, into a note of two bytes: the resident memory with
// the text on the clipboard, after each paste and once the window has
// rested.
void BM_RefusedLargePastes(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(QStringLiteral("ab"));
        editor.open();
        const QString line = QString(79, u'p') + u'\n';
        QGuiApplication::clipboard()->setText(line.repeated(101 * kMegabyte / 80));
        idle(500);
        state.counters["RSS before MB"] = benchcorpus::residentMB();
        for (int paste = 1; paste <= 3; ++paste) {
            editor.view().paste();
            platform::Dispatch::drainMain();
            state.counters["RSS after paste " + std::to_string(paste) + " MB"] = benchcorpus::residentMB();
        }
        idle(1500);
        state.counters["rested RSS MB"] = benchcorpus::residentMB();
        if (editor.view().document()->characterCount() != 3) {
            state.SkipWithError("a paste went in");
        }
        QGuiApplication::clipboard()->clear();
    }
}
BENCHMARK(BM_RefusedLargePastes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchcorpus::runEditorBenchmarks(argc, argv);
}
