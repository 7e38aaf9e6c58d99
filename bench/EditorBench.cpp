// The note editor as a person uses it, on generated notes: a keystroke until
// the view has been drawn again (1 MB with 10 000 links; 10 MB), opening a
// 10 MB note until its first paint, a 10 MB and a 50 MB note until they are
// whole (with the longest main-thread stall, and the worker's build of the
// document alone), scrolling a page of it, a sorted result of it put in,
// going from one history preview to another on it and ending a preview, and
// the bad inputs: a long single line, one without any whitespace (opened,
// typed into and scrolled while a probe measures the longest main-thread
// stall)
// and a custom link pattern that backtracks catastrophically. Each
// keystroke includes what the editor does after it on the main thread (the
// save timer, the caret status hand-off) and a repaint of the view. The
// widgets draw offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <limits>
#include <memory>
#include <optional>

#include "Application/Editor/CustomLinks.h"
#include "Application/Editor/DocumentBuild.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "bench/BenchEditor.h"
#include "bench/StallProbe.h"

namespace {

using benchcorpus::Editor;
using benchcorpus::idle;
using benchcorpus::makeNote;

void useTrackerRule() {
    scrivloom::customLinkRules = {
        {QStringLiteral("PRJ-(\\d+)"), QStringLiteral("https://tracker.example/{{1}}")}};
}

void typeInto(benchmark::State& state, Editor& editor) {
    editor.caretToMiddle();
    const long long highlighted = editor.view().highlighter().highlightedLines();
    for (auto _ : state) {
        editor.keystroke(u'x');
    }
    state.counters["lines highlighted per key"] =
        double(editor.view().highlighter().highlightedLines() - highlighted) / double(state.iterations());
}

void BM_Keystroke1MBNoteWith10000Links(benchmark::State& state) {
    useTrackerRule();
    Editor editor(makeNote(1000 * 1000, 10000));
    editor.open();
    typeInto(state, editor);
}
BENCHMARK(BM_Keystroke1MBNoteWith10000Links)->Unit(benchmark::kMillisecond);

void BM_Open10MBNoteToFirstPaint(benchmark::State& state) {
    useTrackerRule();
    const QString note = makeNote(10 * 1000 * 1000, 100000);
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>(note);
        state.ResumeTiming();
        editor->open();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open10MBNoteToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// A note of `MB` megabytes from the making of its editor until the whole
// note is in (its first lines drawn at once, the rest built on a worker and
// taken in their place), while a timer due every 5 ms measures the longest
// the main thread left the window waiting from the moment the window is
// shown with the first lines; and, apart, the worker's build of the whole
// document alone. One run each.
void BM_OpenLargeNoteUntilWhole(benchmark::State& state) {
    const QString note = makeNote(state.range(0) * 1000 * 1000, 0);
    for (auto _ : state) {
        Editor editor(note);
        std::optional<StallProbe> probe;
        editor.open(false, [&probe](QWidget& shown, QWidget*) {
            shown.resize(900, 700);
            shown.show();
            probe.emplace(5);
        });
        probe->stop();
        state.counters["worst stall ms"] = probe->worstMs();
        state.counters["blocks"] = editor.view().document()->blockCount();
    }
}
BENCHMARK(BM_OpenLargeNoteUntilWhole)
    ->Arg(10)
    ->Arg(50)
    ->ArgName("MB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_BuildLargeNoteDocument(benchmark::State& state) {
    const QString note = makeNote(state.range(0) * 1000 * 1000, 0);
    scrivloom::Note shown;
    const scrivloom::DocumentBuild::Settings settings{shown.document()->documentMargin(),
                                                      shown.document()->defaultFont(),
                                                      shown.document()->defaultTextOption(),
                                                      shown.layoutManager().lineHeightMultiple,
                                                      QStringLiteral("\n"),
                                                      true};
    for (auto _ : state) {
        scrivloom::DocumentBuild build(note, settings, {});
        const scrivloom::DocumentBuild::Built built = build.take();
        state.PauseTiming();
        state.counters["blocks"] = built.document->blockCount();
        delete built.document;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLargeNoteDocument)
    ->Arg(10)
    ->Arg(50)
    ->ArgName("MB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Keystroke10MBNote(benchmark::State& state) {
    useTrackerRule();
    Editor editor(makeNote(10 * 1000 * 1000, 100000));
    editor.open();
    typeInto(state, editor);
}
BENCHMARK(BM_Keystroke10MBNote)->Unit(benchmark::kMillisecond);

void BM_ScrollAPageOf10MBNote(benchmark::State& state) {
    useTrackerRule();
    Editor editor(makeNote(10 * 1000 * 1000, 100000));
    editor.open();
    QScrollBar* bar = editor.view().verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        editor.view().viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollAPageOf10MBNote)->Unit(benchmark::kMillisecond);

// A 10 MB note's lines sorted, as a command's result over the whole note
// comes back, with the caret at the note's end: from the result handed to
// the note until it is in and the view drawn at the caret, put in by slices
// in the document shown (0) or as a document built on a worker that takes
// its place (1), with the longest stall of the window meanwhile; the note
// goes back to its first order the same way, twenty results in all, and
// the resident memory after them, once the window rests, is counted too.
void BM_SortedResultOf10MBNote(benchmark::State& state) {
    useTrackerRule();
    const QString note = makeNote(10 * 1000 * 1000, 100000);
    QStringList lines = note.split(u'\n');
    lines.sort();
    const QString texts[] = {lines.join(u'\n'), note};
    Editor editor(note);
    editor.open();
    editor.caretAt(1.0);
    scrivloom::Note& shown = editor.view().note();
    if (state.range(0) == 0) {
        shown.builtFrom = std::numeric_limits<qsizetype>::max();
    }
    double worstStall = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const QString current = shown.text();
        StallProbe probe(5, [] { platform::Dispatch::drainMain(); });
        shown.replaceChanged(current, texts[next]);
        while (shown.isReplacing()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        editor.view().viewport()->repaint();
        probe.stop();
        worstStall = std::max(worstStall, probe.worstMs());
        next = 1 - next;
    }
    idle(1500);
    state.counters["worst stall ms"] = worstStall;
    state.counters["RSS MB"] = benchcorpus::residentMB();
}
BENCHMARK(BM_SortedResultOf10MBNote)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("builtAside")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A history entry of the note's size, as a run over the whole note leaves it.
scrivloom::Command::RevertInfo historyEntry(const QString& text) {
    return {QStringLiteral("Uppercase"), QDateTime::currentDateTimeUtc(), text, true, 1};
}

// The 10 MB note of the previews: in lines of twelve words (about 140 000
// lines), or with `wordLines` a word on each line (about 1.6 million).
QString previewNote(bool wordLines) {
    QString note = makeNote(10 * 1000 * 1000, 100000);
    if (wordLines) {
        note.replace(u' ', u'\n');
    }
    return note;
}

// An editor on the previews' note with the caret in its middle, whose
// history list shows the note and the note in capitals.
class PreviewedEditor {
public:
    explicit PreviewedEditor(bool wordLines)
        : note_(previewNote(wordLines)),
          entries_{historyEntry(note_.toUpper()), historyEntry(note_)},
          editor_(note_) {
        useTrackerRule();
        editor_.open();
        editor_.caretToMiddle();
    }

    // Selects a row of the list, until the view has been drawn again.
    void preview(std::size_t entry) {
        editor_.controller().showTemporaryText(entries_[entry]);
        settle();
    }
    // Closes the list without a restore, until the view has been drawn again.
    void endPreview() {
        editor_.controller().revertTemporaryText();
        settle();
    }

private:
    void settle() {
        platform::Dispatch::drainMain();
        editor_.view().viewport()->repaint();
    }

    QString note_;
    scrivloom::Command::RevertInfo entries_[2];
    Editor editor_;
};

void BM_SwitchPreviewOn10MBNote(benchmark::State& state) {
    PreviewedEditor editor(state.range(0) != 0);
    editor.preview(1);
    std::size_t next = 0;
    for (auto _ : state) {
        editor.preview(next);
        next = 1 - next;
    }
    editor.endPreview();
}

void BM_EndPreviewOn10MBNote(benchmark::State& state) {
    PreviewedEditor editor(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        editor.preview(0);
        state.ResumeTiming();
        editor.endPreview();
    }
}

void previewArguments(benchmark::internal::Benchmark* run) {
    run->Arg(0)->Arg(1)->ArgName("wordLines")->Unit(benchmark::kMillisecond)->Iterations(4);
}
BENCHMARK(BM_SwitchPreviewOn10MBNote)->Apply(previewArguments);
BENCHMARK(BM_EndPreviewOn10MBNote)->Apply(previewArguments);

// A page of unwrapped 4,100-character lines drawn with the marks of
// invisible characters, in left-to-right text (0) and in right-to-left text
// (1), whose marks cannot be limited to the area drawn.
void BM_PaintPageWithInvisibleCharacters(benchmark::State& state) {
    useTrackerRule();
    const QString word =
        state.range(0) != 0 ? QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD ") : QStringLiteral("word ");
    const QString line = word.repeated(820) + u'\n';
    Editor editor(line.repeated(2000), false);
    platform::UserDefaults::standard().setBool(true, "showsInvisibleCharacters");
    editor.open();
    for (auto _ : state) {
        editor.view().viewport()->repaint();
    }
    platform::UserDefaults::standard().setBool(false, "showsInvisibleCharacters");
}
BENCHMARK(BM_PaintPageWithInvisibleCharacters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One line of `MB` megabytes, without and with soft wrap, in the note's
// words: the view holds it in blocks of a few thousand characters, so a
// keystroke lays out one of them rather than the whole line.
void BM_KeystrokeInASingleLine(benchmark::State& state) {
    useTrackerRule();
    QString line = makeNote(state.range(0) * 1000 * 1000, 0);
    line.replace(u'\n', u' ');
    Editor editor(line, state.range(1) != 0);
    editor.open();
    typeInto(state, editor);
}
BENCHMARK(BM_KeystrokeInASingleLine)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({50, 0})
    ->Args({50, 1})
    ->ArgNames({"MB", "wraps"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_KeystrokeWithCatastrophicPattern(benchmark::State& state) {
    scrivloom::customLinkRules = {
        {QStringLiteral("(a+)+$"), QStringLiteral("never")},
        {QStringLiteral("PRJ-(\\d+)"), QStringLiteral("https://tracker.example/{{1}}")}};
    QString note;
    for (int i = 0; i < 2000; ++i) {
        note += QString(200, u'a') + QStringLiteral("! PRJ-%1\n").arg(i);
    }
    Editor editor(note);
    editor.open();
    typeInto(state, editor);
}
BENCHMARK(BM_KeystrokeWithCatastrophicPattern)->Unit(benchmark::kMillisecond);

// A line of `length` hex digits without a space, as a dump, base64 or
// minified data is.
QString hexLine(qsizetype length) {
    QString line(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        line[i] = QChar(u"0123456789abcdef"[(i * 7 + i / 5) % 16]);
    }
    return line;
}

// One line of `KB` kilobytes without whitespace, with and without soft wrap:
// the time from making the editor to its first paint, then 40 keys typed in
// the middle of the line and 20 pages scrolled, 25 ms apart, while a timer
// due every 5 ms measures the longest the main thread left it waiting (the
// editor's own timers, statistics and save, run meanwhile). One run each.
void BM_OneLineWithoutWhitespace(benchmark::State& state) {
    useTrackerRule();
    const QString line = hexLine(state.range(0) * 1000);
    for (auto _ : state) {
        Editor editor(line, state.range(1) != 0);
        QElapsedTimer opening;
        opening.start();
        editor.open();
        state.counters["open ms"] = double(opening.nsecsElapsed()) / 1e6;
        editor.caretToMiddle();
        StallProbe probe(5, [] { platform::Dispatch::drainMain(); });
        double worstKey = 0;
        for (int key = 0; key < 40; ++key) {
            QElapsedTimer typing;
            typing.start();
            editor.keystroke(u'x');
            worstKey = std::max(worstKey, double(typing.nsecsElapsed()) / 1e6);
            idle(25);
        }
        QScrollBar* bar = editor.view().verticalScrollBar();
        double worstPage = 0;
        for (int page = 0; page < 20; ++page) {
            QElapsedTimer scrolling;
            scrolling.start();
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
            editor.view().viewport()->repaint();
            worstPage = std::max(worstPage, double(scrolling.nsecsElapsed()) / 1e6);
            idle(25);
        }
        probe.stop();
        state.counters["worst key ms"] = worstKey;
        state.counters["worst page ms"] = worstPage;
        state.counters["worst stall ms"] = probe.worstMs();
    }
}
BENCHMARK(BM_OneLineWithoutWhitespace)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->ArgNames({"KB", "wraps"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchcorpus::runEditorBenchmarks(argc, argv);
}
