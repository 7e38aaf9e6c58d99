// The editor window on large notes as a person meets it, while a timer due
// every 5 ms measures how late the main thread answers it (the longest
// stall, to within those 5 ms): typing at the start, in the middle and at
// the end of the note with the statistics panel attached, typing from the
// moment the note is whole, whole-note commands one after another, a
// per-line script, a save, with and without sync, what a person does
// next: the history of commands previewed and restored, the paragraphs
// rearranged, the whole note selected, copied and typed over, and changes
// of how the note is shown (its size, the appearance, wrapping, the gutter,
// the panel, the window's size). Every case runs once on a fresh window and
// reports its figures as counters, with the process's resident memory. The widgets draw offscreen; the
// editor's own timers (statistics, save) run on the real clock meanwhile, as they do in the window.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/Settings.h"
#include "Application/Commands/TransformCommand.h"
#include "Application/Editor/HistoryViewController.h"
#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/ReorderTextViewController.h"
#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/ParagraphRearranging.h"
#include "Application/Shell/WindowSplitViewController.h"
#include "Application/Transforms/LineSorting.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "Platform/Foundation/Dispatch.h"
#include "bench/BenchEditor.h"
#include "bench/StallProbe.h"

namespace {

using benchcorpus::Editor;
using benchcorpus::idle;
using benchcorpus::waitFor;
using scrivloom::Command;

constexpr qsizetype kMegabyte = 1000 * 1000;

// The note of `megabytes` MB with 10 000 tracker references in each MB, as
// the editor benchmarks have them.
QString note(std::int64_t megabytes) {
    return benchcorpus::makeNote(qsizetype(megabytes) * kMegabyte, int(megabytes) * 10000);
}

void drainMain() {
    platform::Dispatch::drainMain();
}

// The value below which `share` of `times` lie.
double percentile(std::vector<double> times, double share) {
    std::sort(times.begin(), times.end());
    const auto at = std::size_t(share * double(times.size() - 1) + 0.5);
    return times[std::min(at, times.size() - 1)];
}

// Runs the event loop until the sync work in flight (the first pull after
// the start reads and copies the whole record) has ended: each round lets
// what is on the store's queue run, and what that posted to the main queue.
bool settleSync() {
    for (int round = 0; round < 8; ++round) {
        std::atomic<bool> reached{false};
        platform::cloudkit::serviceQueue().async([&reached] { reached = true; });
        if (!waitFor([&reached] { return reached.load(); }, 120)) {
            return false;
        }
    }
    return true;
}

// The bytes this process has handed to write calls so far, in megabytes.
double writtenMB() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value / 1e6;
        }
    }
    return 0;
}

// The main thread's share of handing the statistics panel the whole note
// once, as a tick does after typing (the measuring itself runs on a worker
// and is not counted).
double statisticsHandingMs(Editor& editor) {
    QElapsedTimer handing;
    handing.start();
    scrivloom::EditorSurface& surface = editor.controller();
    surface.showStatisticsOfWholeText();
    return double(handing.nsecsElapsed()) / 1e6;
}

// 100 keys at each of the start, the middle and the end of the note, 30 ms
// apart, as someone types steadily, with a pause of 1.5 s after the caret
// moved to each place (long enough for the figures of the typing before to
// be measured): per place the 99th percentile and the longest key (typed
// until the view is drawn again), and over all the longest stall and the
// keys that took longer than a frame (16 ms); apart, the longest stall in the
// 1.5 s after the note is whole, while its first figures are measured, and
// the median main-thread time of five handings of the note to the panel
// after the typing.
void BM_TypeInLargeNote(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        editor.open(true);
        StallProbe opening(5, drainMain);
        idle(1500);  // the first figures land before the typing starts
        opening.stop();
        state.counters["stall after open ms"] = opening.worstMs();
        StallProbe probe(5, drainMain);
        int slowKeys = 0;
        std::vector<double> all;
        for (const auto& [place, name] : {std::pair{0.0, "start"}, {0.5, "middle"}, {1.0, "end"}}) {
            editor.caretAt(place);
            idle(1500);
            std::vector<double> keys;
            for (int key = 0; key < 100; ++key) {
                QElapsedTimer typing;
                typing.start();
                editor.keystroke(u'x');
                keys.push_back(double(typing.nsecsElapsed()) / 1e6);
                slowKeys += keys.back() > 16 ? 1 : 0;
                idle(30);
            }
            state.counters[std::string(name) + " p99 ms"] = percentile(keys, 0.99);
            state.counters[std::string(name) + " max ms"] = *std::max_element(keys.begin(), keys.end());
            all.insert(all.end(), keys.begin(), keys.end());
        }
        probe.stop();
        std::vector<double> handings;
        for (int handing = 0; handing < 5; ++handing) {
            editor.keystroke(u'x');
            handings.push_back(statisticsHandingMs(editor));
            idle(1500);
        }
        state.counters["statistics tick main ms"] = percentile(handings, 0.5);
        state.counters["median ms"] = percentile(all, 0.5);
        state.counters["keys over 16 ms"] = slowKeys;
        state.counters["worst stall ms"] = probe.worstMs();
        state.counters["RSS MB"] = benchcorpus::residentMB();
    }
}
BENCHMARK(BM_TypeInLargeNote)->Arg(1)->Arg(10)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);

// 100 keys at the start of the note from the moment it is whole, 30 ms
// apart, as someone who opens a note and types at once: its first figures
// are due a second in, so these keys meet them. A key counts from the time
// it was due, as one pressed then waits for whatever the main thread is
// busy with, until the view is drawn again: the 99th percentile, the
// longest and the keys over a frame (16 ms).
void BM_FirstKeysInLargeNote(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        editor.open(true);
        editor.caretAt(0);
        QElapsedTimer clock;
        clock.start();
        const auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
        std::vector<double> keys;
        double due = 0;
        for (int key = 0; key < 100; ++key) {
            due += 30;
            if (due > now()) {
                idle(int(std::ceil(due - now())));
            }
            editor.keystroke(u'x');
            keys.push_back(now() - due);
        }
        state.counters["first keys p99 ms"] = percentile(keys, 0.99);
        state.counters["first keys max ms"] = *std::max_element(keys.begin(), keys.end());
        state.counters["first keys over 16 ms"] =
            double(std::count_if(keys.begin(), keys.end(), [](double key) { return key > 16; }));
    }
}
BENCHMARK(BM_FirstKeysInLargeNote)
    ->Arg(1)
    ->Arg(10)
    ->ArgName("MB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Twenty whole-note commands in a row (Sort Ascending and Descending by
// turns, as the runner makes and applies them: the note taken out of the
// view once, the command run, its result put in where it differs as one
// undoable edit, in slices until all is in), 100 ms apart: the longest run and stall, and the memory
// before, after and at its peak.
void BM_WholeNoteCommands(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        editor.open(true);
        idle(1500);
        state.counters["idle RSS MB"] = benchcorpus::residentMB();
        StallProbe probe(5, drainMain);
        double worstRun = 0;
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer running;
            running.start();
            const QString before = editor.controller().string();
            const bool descending = run % 2 != 0;
            scrivloom::TransformCommand command(
                descending ? QStringLiteral("Sort Descending") : QStringLiteral("Sort Ascending"),
                [descending](const QString& text) -> std::optional<QString> {
                    return scrivloom::sortLines(text, scrivloom::StringCompareOptions::None, descending);
                });
            command.text = before;
            std::optional<QString> sorted;
            command.run([&sorted](std::optional<QString> text, bool) { sorted = std::move(text); });
            waitFor([&sorted] { return sorted.has_value(); }, 60);
            editor.controller().note().replaceChanged(before, *sorted);
            // A long result goes in a slice per turn of the event loop.
            waitFor([&editor] { return !editor.view().isReplacing(); }, 60);
            drainMain();
            editor.view().viewport()->repaint();
            worstRun = std::max(worstRun, double(running.nsecsElapsed()) / 1e6);
            idle(100);
        }
        idle(1500);
        probe.stop();
        state.counters["worst run ms"] = worstRun;
        state.counters["worst stall ms"] = probe.worstMs();
        state.counters["RSS after 20 MB"] = benchcorpus::residentMB();
        state.counters["peak RSS MB"] = benchcorpus::peakResidentMB();
    }
}
BENCHMARK(BM_WholeNoteCommands)->Arg(1)->Arg(10)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);

// Milliseconds from the start of `argv` to its end, with `input` as its
// standard input and `output` (emptied first) as its standard output, as a
// shell runs it; a negative number when it could not run or failed.
double processMs(const std::vector<std::string>& argv, const std::string& input, const std::string& output) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> environment = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> variables;
    for (std::string& variable : environment) {
        variables.push_back(variable.data());
    }
    variables.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, arguments[0], &files, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Milliseconds a bare plain-text view of the toolkit, shown as the note's
// is, takes to be given `text` whole and draw it: the least that putting a
// whole-note result into any view built on the toolkit's document costs.
double bareViewMs(const QString& text) {
    QPlainTextEdit bare;
    bare.resize(900, 700);
    bare.show();
    QApplication::processEvents();
    QElapsedTimer taking;
    taking.start();
    bare.setPlainText(text);
    bare.viewport()->repaint();
    return double(taking.nsecsElapsed()) / 1e6;
}

// A person's per-line script (it numbers every line) run on the note from
// the Scripts menu, until its result is in the note and drawn, beside perl
// numbering the lines of the same text in a file, by turns, three times
// each: the medians, their ratio (perl's time over ours, 0.5 or more is
// the aim), and the longest stall of the window while the script ran. The
// script's own run (until its result is ready) and a bare toolkit view
// taking the same result are given beside them, to show which part of the
// whole is the script's and which the document's.
void BM_PerLineScript(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        editor.open(true);
        idle(1500);
        const std::filesystem::path folder = editor.home() / "script-run";
        std::filesystem::create_directories(folder);
        const std::string script = (folder / "Number Lines.js").string();
        const std::string input = (folder / "note.txt").string();
        const std::string output = (folder / "numbered.txt").string();
        std::ofstream(script) << "function perLine(line, i) { return (i + 1) + ': ' + line + '\\n'; }\n";
        std::ofstream(input, std::ios::binary) << editor.controller().string().toStdString();
        const std::vector<std::string> perl = {"perl", "-pe", "$_ = \"$.: $_\""};
        std::vector<double> ours, runs, theirs;
        QString result;
        StallProbe probe(5, drainMain);
        for (int pair = 0; pair < 6; ++pair) {
            if (pair % 2 != 0) {
                theirs.push_back(processMs(perl, input, output));
                continue;
            }
            const QString before = editor.controller().string();
            QElapsedTimer running;
            running.start();
            scrivloom::ZRunScript command(scrivloom::ScriptManager::JSScript{script});
            command.text = before;
            std::optional<QString> numbered;
            command.run([&numbered](std::optional<QString> text, bool) { numbered = std::move(text); });
            waitFor([&numbered] { return numbered.has_value(); }, 60);
            if (!numbered || numbered->isEmpty()) {
                state.SkipWithError("the script did not run");
                return;
            }
            runs.push_back(double(running.nsecsElapsed()) / 1e6);
            result = *numbered;
            editor.controller().note().replaceChanged(before, *numbered);
            waitFor([&editor] { return !editor.view().isReplacing(); }, 60);
            drainMain();
            editor.view().viewport()->repaint();
            ours.push_back(double(running.nsecsElapsed()) / 1e6);
            // Back to the note as it was, untimed, for the next turn.
            editor.controller().note().replaceChanged(*numbered, before);
            waitFor([&editor] { return !editor.view().isReplacing(); }, 60);
            idle(200);
        }
        probe.stop();
        if (std::ranges::any_of(theirs, [](double ms) { return ms < 0; })) {
            state.SkipWithError("perl did not run");
            return;
        }
        state.counters["script ms"] = percentile(ours, 0.5);
        state.counters["perl ms"] = percentile(theirs, 0.5);
        state.counters["perl/ours"] = percentile(theirs, 0.5) / percentile(ours, 0.5);
        state.counters["worst stall ms"] = probe.worstMs();
        state.counters["script run ms"] = percentile(runs, 0.5);
        state.counters["perl/script run"] = percentile(theirs, 0.5) / percentile(runs, 0.5);
        std::vector<double> bare;
        for (int turn = 0; turn < 3; ++turn) {
            bare.push_back(bareViewMs(result));
        }
        state.counters["bare view ms"] = percentile(bare, 0.5);
    }
}
BENCHMARK(BM_PerLineScript)->Arg(10)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);

// One key typed, then the note saved at once (as the save timer or a quit
// saves it), until the save reports back: how long the call held the window
// (taking the note out of the view), the longest stall meanwhile and all
// of them added up, the time to the report, and the bytes the process wrote
// for it beside the size of the note file. With sync on, the save also
// sends the note to a sync folder, once the start's own sync work is over.
void BM_SaveLargeNote(benchmark::State& state) {
    const bool sync = state.range(1) != 0;
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        if (sync) {
            std::filesystem::create_directories(editor.home() / "sync");
            editor.defaults().setString((editor.home() / "sync").string(), "syncFolderPath");
            editor.defaults().setBool(true, "userSyncEnabled");
        }
        editor.open(true);
        if (sync && (!waitFor([&] { return editor.data().readyToSync.load(); }, 60) || !settleSync())) {
            state.SkipWithError("sync never became ready");
            return;
        }
        idle(1500);
        // The save's own peak, over the memory the window holds before it.
        const double peakBeforeSave = benchcorpus::peakResidentMB();
        std::ofstream("/proc/self/clear_refs") << "5";
        const double residentBefore = benchcorpus::residentMB();
        editor.keystroke(u'x');
        const double writtenBefore = writtenMB();
        StallProbe probe(5, drainMain);
        QElapsedTimer saving;
        saving.start();
        std::atomic<bool> saved{false};
        editor.controller().saveNote([&saved](const scrivloom::SaveResult&) { saved = true; });
        state.counters["save call ms"] = double(saving.nsecsElapsed()) / 1e6;
        waitFor([&] { return saved.load(); }, 120);
        state.counters["save ms"] = double(saving.nsecsElapsed()) / 1e6;
        idle(50);
        probe.stop();
        state.counters["worst stall ms"] = probe.worstMs();
        state.counters["stalled ms"] = probe.totalMs();
        state.counters["MB written"] = writtenMB() - writtenBefore;
        state.counters["note MB"] =
            double(std::filesystem::file_size(editor.data().textFileURL().toLocalFile().toStdString())) / 1e6;
        state.counters["peak RSS MB"] = std::max(peakBeforeSave, benchcorpus::peakResidentMB());
        state.counters["save peak over MB"] = benchcorpus::peakResidentMB() - residentBefore;
    }
}
BENCHMARK(BM_SaveLargeNote)
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({10, 1})
    ->Args({50, 1})
    ->ArgNames({"MB", "sync"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One step a person takes on the note: `act`, then the event loop until
// `done` holds (a replacement in slices is all in), then the view drawn. Its
// own time goes into the counters as "<name> ms", and the longest stall from
// its start until 300 ms after it (what it set off on the clock included) as
// "<name> stall ms".
void timeStep(benchmark::State& state, Editor& editor, const std::string& name,
              const std::function<void()>& act, const std::function<bool()>& done = {}) {
    StallProbe probe(5, drainMain);
    QElapsedTimer step;
    step.start();
    act();
    if (done) {
        waitFor(done, 120);
    }
    waitFor([&editor] { return !editor.view().isReplacing(); }, 120);
    drainMain();
    editor.view().viewport()->repaint();
    state.counters[name + " ms"] = double(step.nsecsElapsed()) / 1e6;
    idle(300);
    probe.stop();
    state.counters[name + " stall ms"] = probe.worstMs();
}

// Sorts the note ascending or descending and puts the result in as the
// runner does, with its entry in the history of commands; untimed.
void sortIntoHistory(Editor& editor, bool descending) {
    const QString before = editor.controller().string();
    const QString sorted = scrivloom::sortLines(before, scrivloom::StringCompareOptions::None, descending);
    const std::uint64_t id = scrivloom::appendHistoryPlaceholder(
        descending ? QStringLiteral("Sort Descending") : QStringLiteral("Sort Ascending"));
    for (Command::RevertInfo& entry : scrivloom::commandHistory()) {
        if (entry.entryID == id) {
            entry.text = sorted;
            entry.success = true;
        }
    }
    editor.controller().note().replaceChanged(before, sorted);
    waitFor([&editor] { return !editor.view().isReplacing(); }, 60);
    idle(100);
}

// Whether the note and, once saved, its file hold `text` byte for byte.
bool noteHolds(Editor& editor, const QString& text) {
    std::atomic<bool> saved{false};
    editor.controller().saveNote([&saved](const scrivloom::SaveResult&) { saved = true; });
    waitFor([&saved] { return saved.load(); }, 120);
    std::ifstream file(editor.noteFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return editor.controller().string() == text && bytes == text.toStdString();
}

// Counts a text that is not what the step should have left ("wrong texts"),
// and says which on the error stream: the figures of the steps are kept.
void expectText(benchmark::State& state, bool right, const char* fault) {
    if (!right) {
        state.counters["wrong texts"] = state.counters["wrong texts"] + 1;
        std::fprintf(stderr, "%s\n", fault);
    }
}

// The history of commands on a note after three whole-note sorts: the list
// opened, the oldest entry ("The Beginning") previewed, the next one
// previewed in its place, the list closed (the note shown again), and the
// list opened again to restore the oldest entry. Each step's own time and
// the longest stall it caused.
void BM_HistoryOfLargeNote(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        editor.open(true);
        idle(1500);
        scrivloom::commandHistory().clear();
        const QString original = editor.controller().string();
        scrivloom::recordFirstHistoryEntry(original);
        for (int run = 0; run < 3; ++run) {
            sortIntoHistory(editor, run % 2 != 0);
        }
        const QString sorted = editor.controller().string();
        // Saved before the list opens, so that the save the sorts asked for
        // does not fall in a step.
        expectText(state, noteHolds(editor, sorted), "the sorted note is not what was saved");
        QWidget popup(nullptr, Qt::Popup);
        auto* column = new QVBoxLayout(&popup);
        column->setContentsMargins(0, 0, 0, 0);
        auto* list = new scrivloom::HistoryViewController([&editor] { return &editor.controller(); });
        column->addWidget(list);
        const auto choose = [list](int row) { list->tableView()->setCurrentRow(row); };
        const int oldest = 3;
        timeStep(state, editor, "open list", [&] { popup.show(); });
        timeStep(state, editor, "preview", [&] { choose(oldest); });
        timeStep(state, editor, "next preview", [&] { choose(oldest - 1); });
        timeStep(state, editor, "end preview", [&] { popup.hide(); });
        expectText(state, editor.controller().string() == sorted && !editor.controller().temporaryText(),
                   "the preview did not give the note back");
        popup.show();
        choose(oldest);
        idle(300);
        timeStep(state, editor, "restore", [&] { list->restore(list->sortedReverts()[oldest]); });
        expectText(state, noteHolds(editor, original), "the restored note is not the first text");
        state.counters["peak RSS MB"] = benchcorpus::peakResidentMB();
    }
}
BENCHMARK(BM_HistoryOfLargeNote)->Arg(10)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);

// Rearrange Text on the note as the window does it: the note split into
// paragraphs, the table laid over the editor and drawn, changes to the note
// held meanwhile; left without a change, then entered again and left after
// the first paragraph was moved down past the next one.
void BM_RearrangeLargeNote(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        editor.open(true);
        idle(1500);
        const QString original = editor.controller().string();
        auto* table = new scrivloom::ReorderTextViewController(&editor.controller());
        table->hide();
        const auto enter = [&] {
            table->setParagraphs(scrivloom::splitParagraphs(editor.controller().string()));
            table->setGeometry(editor.controller().rect());
            table->show();
            table->raise();
            table->setFocus();
            table->reloadData();
            editor.controller().holdChanges();
            editor.view().setEnabled(false);
        };
        const auto leave = [&] {
            table->hide();
            editor.view().setEnabled(true);
            editor.controller().releaseHeldChanges(table->paragraphs().join(QString()));
            editor.view().setFocus();
        };
        timeStep(state, editor, "enter", enter, [table] {
            table->tableView()->viewport()->repaint();
            return true;
        });
        timeStep(state, editor, "leave unchanged", leave);
        expectText(state, noteHolds(editor, original), "leaving without a change changed the note");
        timeStep(state, editor, "enter again", enter, [table] {
            table->tableView()->viewport()->repaint();
            return true;
        });
        const QStringList before = table->paragraphs();
        table->pasteboardWriterForRow(0);
        table->acceptDrop(2);
        timeStep(state, editor, "leave moved", leave);
        const QString moved = before[1] + before[0] + QStringList(before.mid(2)).join(QString());
        expectText(state, noteHolds(editor, moved),
                   "the rearranged note is not the paragraphs in their new order");
        timeStep(state, editor, "undo move", [&] { editor.view().undo(); });
        expectText(state, noteHolds(editor, original), "undoing the move did not give the note back");
    }
}
BENCHMARK(BM_RearrangeLargeNote)->Arg(10)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);

// Select All and Copy, then Select All and a letter typed over the whole
// note, then Undo, as from the keyboard.
void BM_SelectAllOfLargeNote(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        editor.open(true);
        idle(1500);
        const QString original = editor.controller().string();
        editor.view().setFocus();
        timeStep(state, editor, "select all", [&] { editor.view().selectAll(); });
        timeStep(state, editor, "copy", [&] { editor.view().copy(); });
        expectText(state, QApplication::clipboard()->text() == original, "the copy is not the note");
        editor.view().selectAll();
        idle(300);
        timeStep(state, editor, "type over all", [&] { editor.keystroke(u'x'); });
        expectText(state, (noteHolds(editor, QStringLiteral("x"))),
                   "typing over the whole note did not leave the letter alone");
        timeStep(state, editor, "undo typing", [&] { editor.view().undo(); });
        expectText(state, noteHolds(editor, original), "undoing the letter did not give the note back");
    }
}
BENCHMARK(BM_SelectAllOfLargeNote)->Arg(10)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);

// The editor beside the statistics panel in the window's split view, in a
// window that styles the note again when the palette changes, as the main
// window does. The editor and the panel are the bench editor's, handed to
// hold() as it opens: they are handed back before the window goes.
class SplitWindow : public QWidget {
public:
    SplitWindow() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        split_ = new scrivloom::WindowSplitViewController(this);
        layout->addWidget(split_);
        resize(900, 700);
    }
    ~SplitWindow() override {
        if (editor_ != nullptr) {
            editor_->setParent(nullptr);
            info_->setParent(nullptr);
        }
    }
    void hold(scrivloom::TextEditorViewController& editor, QWidget& info) {
        editor_ = &editor;
        info_ = &info;
        split_->setItems(&editor, &info);
        show();
    }
    scrivloom::WindowSplitViewController& split() { return *split_; }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange && editor_ != nullptr) {
            editor_->refreshHighlighting();
        }
    }

private:
    scrivloom::WindowSplitViewController* split_ = nullptr;
    scrivloom::TextEditorViewController* editor_ = nullptr;
    QWidget* info_ = nullptr;
};

// A change of how the note is shown, made at once, then the event loop run
// until what it asked for is handled and the window drawn: that time, and
// the longest stall from the change until 500 ms after it is drawn.
struct ViewChange {
    double ms = 0;
    double stallMs = 0;
};

ViewChange measureViewChange(QWidget& window, const std::function<void()>& change) {
    StallProbe probe(5, drainMain);
    QElapsedTimer clock;
    clock.start();
    change();
    QApplication::processEvents();
    drainMain();
    window.repaint();
    ViewChange figures{double(clock.nsecsElapsed()) / 1e6, 0};
    idle(500);
    probe.stop();
    figures.stallMs = probe.worstMs();
    return figures;
}

// Changes of how a large note is shown, each on the window as a person
// makes it, with the caret in the middle of the note: the text larger and
// smaller by the font size commands and back to the default size, the
// appearance dark, light and as the system, wrapping off and on, the line
// numbers hidden and shown, invisible characters shown and hidden, link
// detection on and off, the statistics panel hidden and shown (which
// changes the text's width), the window's edge dragged 40 steps of 10 px one
// frame (16 ms) apart and the window maximised to 1920 x 1080 and restored.
// Per change the time until drawn ("<change> ms") and the longest stall
// ("<change> stall ms"); for the drag the median and the longest step; the
// resident memory before the changes and after them.
void BM_ViewChangesInLargeNote(benchmark::State& state) {
    namespace appearance = platform::ApplicationControl;
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        SplitWindow window;
        editor.open(true, [&window](QWidget& pane, QWidget* panel) {
            window.hold(static_cast<scrivloom::TextEditorViewController&>(pane), *panel);
        });
        scrivloom::TextEditorViewController& controller = editor.controller();
        editor.caretToMiddle();
        idle(1500);
        state.counters["RSS before MB"] = benchcorpus::residentMB();
        const auto count = [&state, &window](const std::string& name, const std::function<void()>& change) {
            const ViewChange figures = measureViewChange(window, change);
            state.counters[name + " ms"] = figures.ms;
            state.counters[name + " stall ms"] = figures.stallMs;
        };
        count("bigger", [&] { controller.increaseFontSize(); });
        count("smaller", [&] { controller.decreaseFontSize(); });
        count("default size", [&] { controller.defaultFontSize(); });
        count("dark", [] { appearance::setAppearance(appearance::Appearance::Dark); });
        count("light", [] { appearance::setAppearance(appearance::Appearance::Light); });
        count("system", [] { appearance::followSystemAppearance(); });
        count("wrap off", [&] {
            scrivloom::settings::doesNotWrapLines().set(true);
            controller.textView()->setWrapsText(false);
        });
        count("wrap on", [&] {
            scrivloom::settings::doesNotWrapLines().set(false);
            controller.textView()->setWrapsText(true);
        });
        for (const bool shows : {false, true}) {
            count(shows ? "numbers shown" : "numbers hidden", [&] {
                scrivloom::settings::showsLineNumbers().set(shows);
                controller.lineNumberRulerView()->setVisible(shows);
            });
        }
        for (const bool shows : {true, false}) {
            count(shows ? "invisibles shown" : "invisibles hidden", [&] {
                scrivloom::settings::showsInvisibleCharacters().set(shows);
                controller.textView()->viewport()->update();
            });
        }
        for (const bool detects : {true, false}) {
            count(detects ? "links on" : "links off", [&] {
                scrivloom::settings::linkMode().set(detects);
                controller.refreshHighlighting();
            });
        }
        count("info hidden", [&] { window.split().setInfoCollapsed(true); });
        count("info shown", [&] { window.split().setInfoCollapsed(false); });
        {
            StallProbe probe(5, drainMain);
            std::vector<double> steps;
            for (int step = 1; step <= 40; ++step) {
                QElapsedTimer stepping;
                stepping.start();
                window.resize(900 + 10 * step, 700 + 5 * step);
                QApplication::processEvents();
                window.repaint();
                steps.push_back(double(stepping.nsecsElapsed()) / 1e6);
                idle(16);
            }
            idle(500);
            probe.stop();
            state.counters["drag step median ms"] = percentile(steps, 0.5);
            state.counters["drag step max ms"] = *std::max_element(steps.begin(), steps.end());
            state.counters["drag stall ms"] = probe.worstMs();
        }
        count("maximise", [&] { window.resize(1920, 1080); });
        count("restore", [&] { window.resize(900, 700); });
        state.counters["RSS after MB"] = benchcorpus::residentMB();
    }
}
BENCHMARK(BM_ViewChangesInLargeNote)->Arg(10)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1);

// The window of a large note whose lines wrap made narrower and wider as a
// person drags its edge or snaps it, with the caret in the middle of the
// note: narrowed from 900 to 520 px (each line then takes two rows),
// widened back, narrowed again once the note has rested (the layouts of the
// lines far from view let go meanwhile), and then 20 steps of 10 px one
// frame (16 ms) apart. Per change the time until drawn ("<change> ms") and
// the longest stall of the window from the change until 1.5 s after it
// ("<change> stall ms"); for the steps the longest step and stall; and
// whether the caret's line is still in view after every change ("caret
// shown", 1 or 0).
void BM_WidthChangesOfLargeNote(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor(note(state.range(0)));
        QWidget window;
        QVBoxLayout layout(&window);
        layout.setContentsMargins(0, 0, 0, 0);
        window.resize(900, 700);
        editor.open(false, [&](QWidget& pane, QWidget*) {
            layout.addWidget(&pane);
            window.show();
        });
        scrivloom::NoteTextView& view = editor.view();
        editor.caretToMiddle();
        idle(2500);
        bool caretShown = true;
        const auto count = [&](const std::string& name, int width) {
            StallProbe probe(5, drainMain);
            QElapsedTimer clock;
            clock.start();
            window.resize(width, 700);
            QApplication::processEvents();
            drainMain();
            window.repaint();
            state.counters[name + " ms"] = double(clock.nsecsElapsed()) / 1e6;
            idle(1500);
            probe.stop();
            state.counters[name + " stall ms"] = probe.worstMs();
            caretShown = caretShown && view.viewport()->rect().intersects(view.cursorRect());
        };
        count("narrow", 520);
        count("widen", 900);
        idle(1500);
        count("narrow rested", 520);
        {
            StallProbe probe(5, drainMain);
            std::vector<double> steps;
            for (int step = 1; step <= 20; ++step) {
                QElapsedTimer stepping;
                stepping.start();
                window.resize(520 + 10 * step, 700);
                QApplication::processEvents();
                window.repaint();
                steps.push_back(double(stepping.nsecsElapsed()) / 1e6);
                idle(16);
            }
            idle(1500);
            probe.stop();
            state.counters["steps max ms"] = *std::max_element(steps.begin(), steps.end());
            state.counters["steps stall ms"] = probe.worstMs();
            caretShown = caretShown && view.viewport()->rect().intersects(view.cursorRect());
        }
        state.counters["caret shown"] = caretShown ? 1 : 0;
        state.counters["RSS MB"] = benchcorpus::residentMB();
        // The pane is the bench editor's: handed back before the window goes.
        editor.controller().setParent(nullptr);
    }
}
BENCHMARK(BM_WidthChangesOfLargeNote)
    ->Arg(10)
    ->Arg(50)
    ->ArgName("MB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The window of a large note whose lines wrap, with the caret in the
// middle of the note, as a person turns wrapping off and on again, and as
// they sort its lines and undo the sort (the result built on a worker and
// swapped in, the undo bringing the note's document back): per change the
// time until drawn ("<change> ms") and the longest stall of the window from
// the change until 1.5 s after it ("<change> stall ms"), and whether the
// caret's line is in view after every change ("caret shown", 1 or 0), with
// the resident memory then ("<change> RSS MB").
void BM_WrapAndUndoInLargeNote(benchmark::State& state) {
    for (auto _ : state) {
        const QString text = note(state.range(0));
        QStringList lines = text.split(u'\n');
        lines.sort();
        const QString sorted = lines.join(u'\n');
        lines.clear();
        Editor editor(text);
        QWidget window;
        QVBoxLayout layout(&window);
        layout.setContentsMargins(0, 0, 0, 0);
        window.resize(900, 700);
        editor.open(false, [&](QWidget& pane, QWidget*) {
            layout.addWidget(&pane);
            window.show();
        });
        scrivloom::NoteTextView& view = editor.view();
        editor.caretToMiddle();
        idle(2500);
        state.counters["rested RSS MB"] = benchcorpus::residentMB();
        bool caretShown = true;
        const auto count = [&](const std::string& name, const std::function<void()>& change,
                               const std::function<bool()>& done) {
            StallProbe probe(5, drainMain);
            QElapsedTimer clock;
            clock.start();
            change();
            while (!done()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            QApplication::processEvents();
            window.repaint();
            state.counters[name + " ms"] = double(clock.nsecsElapsed()) / 1e6;
            idle(1500);
            probe.stop();
            state.counters[name + " stall ms"] = probe.worstMs();
            state.counters[name + " RSS MB"] = benchcorpus::residentMB();
            caretShown = caretShown && view.viewport()->rect().intersects(view.cursorRect());
        };
        const auto now = [] { return true; };
        count(
            "wrap off", [&] { view.setWrapsText(false); }, now);
        count(
            "wrap on", [&] { view.setWrapsText(true); }, now);
        scrivloom::Note& shown = view.note();
        count(
            "sort", [&] { shown.replaceChanged(shown.text(), sorted); },
            [&] { return !shown.isReplacing(); });
        count(
            "undo sort", [&] { view.undo(); }, now);
        state.counters["caret shown"] = caretShown ? 1 : 0;
        state.counters["RSS MB"] = benchcorpus::residentMB();
        // The pane is the bench editor's: handed back before the window goes.
        editor.controller().setParent(nullptr);
    }
}
BENCHMARK(BM_WrapAndUndoInLargeNote)
    ->Arg(10)
    ->Arg(50)
    ->ArgName("MB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchcorpus::runEditorBenchmarks(argc, argv);
}
