/*
 * Drives the benchmark editor: builds a note file and a data helper in a temporary home, opens the
 * editor offscreen, sends it keys and waits on the event loop, and reads memory use from /proc.
 * Editor is constructed first, then open() is called, and only then do view(), caretAt and
 * keystroke have a controller to use.
 */
#include "bench/BenchEditor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTimer>
#include <cstdint>
#include <fstream>
#include <string>

#include "Platform/AppKit/QtMainLoop.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/LargeAllocations.h"

namespace benchcorpus {

namespace fs = std::filesystem;

QString makeNote(qsizetype bytes, int links) {
    static const char* const kWords[] = {"the",   "meeting", "moved", "café",      "notes", "日本語",
                                         "draft", "naïve",   "and",   "follow-up", "list",  "review"};
    QString note;
    note.reserve(bytes);
    // A fixed seed and a linear congruential step give the same word sequence on every run; bits 8
    // and up of the state pick the word.
    std::uint32_t state = 7;
    // Links are spaced every bytes/links characters of words: 1000 bytes with 4 links puts one
    // about every 250. With no links the spacing is never reached, and linked < links already
    // rules it out.
    const qsizetype every = links > 0 ? bytes / links : bytes + 1;
    qsizetype sinceLink = 0;
    int linked = 0;
    int inLine = 0;
    // The loop stops once the string's length reaches bytes, so the last word and its separator
    // can take it a little past that.
    while (note.size() < bytes) {
        state = state * 1664525u + 1013904223u;
        const QString word = QString::fromUtf8(kWords[(state >> 8) % std::size(kWords)]);
        if (linked < links && sinceLink >= every) {
            note += QStringLiteral("PRJ-%1 ").arg(linked++);
            sinceLink = 0;
        }
        note += word;
        // The +1 counts the space or newline that follows the word; the "PRJ-n " text itself is
        // not counted toward the spacing.
        sinceLink += word.size() + 1;
        if (++inLine == 12) {
            note += u'\n';
            inLine = 0;
        } else {
            note += u' ';
        }
    }
    return note;
}

Editor::Editor(const QString& text, bool wraps)
    : defaults_(std::make_shared<platform::UserDefaults>(home() / "Defaults.plist")) {
    fs::create_directories(folder());
    // The note is written as UTF-8 before the data helper is made, so the helper finds it already
    // in place.
    std::ofstream(noteFile(), std::ios::binary) << text.toStdString();
    scrivloom::DataHelper::Environment environment;
    // The lambda holds its own shared_ptr, keeping the settings alive for as long as the data
    // helper keeps this function.
    environment.defaults = [defaults = defaults_]() -> platform::UserDefaults& { return *defaults; };
    environment.applicationFolder = [folder = folder()] { return folder.string(); };
    environment.uploadFolder = folder() / "uploads";
    environment.fetchedAssetFolder = folder() / "fetched";
    environment.observeSyncFolder = false;
    data_ = scrivloom::DataHelper::make(std::move(environment));
    // These go to the standard defaults rather than defaults_; the flag is inverted, so wraps =
    // true stores doesNotWrapLines = false.
    platform::UserDefaults::standard().setBool(!wraps, "doesNotWrapLines");
    platform::UserDefaults::standard().setBool(true, "showsLineNumbers");
}

Editor::~Editor() {
    // The controller is released first because it holds a raw pointer to the panel and uses host_
    // and data_, both of which are destroyed later.
    controller_.reset();
    panel_.reset();
}

void Editor::open(bool withPanel, const std::function<void(QWidget& editor, QWidget* panel)>& place) {
    controller_ = std::make_unique<scrivloom::TextEditorViewController>(host_, *data_);
    if (withPanel) {
        panel_ = std::make_unique<scrivloom::NoteInfoViewController>();
        controller_->setNoteInfoViewController(panel_.get());
    }
    if (place) {
        place(*controller_, panel_.get());
    } else {
        controller_->resize(900, 700);
        controller_->show();
    }
    // Processing events exposes the window; the repaint then forces a first full draw
    // synchronously.
    QApplication::processEvents();  // the window is exposed, then drawn
    controller_->textView()->viewport()->repaint();
    // A long note comes in over turns of the event loop, read-only until whole.
    while (controller_->textView()->isLoading()) {
        idle(5);
    }
}

void Editor::caretAt(double fraction) {
    QTextDocument* document = view().document();
    const int last = document->blockCount() - 1;
    // The block number is truncated: with 1000 blocks, 0.5 * 999 picks block 499, and 1.0 picks
    // the last block. A Qt document always has at least one block, so last is never negative.
    QTextCursor cursor(document->findBlockByNumber(int(fraction * last)));
    cursor.movePosition(QTextCursor::EndOfBlock);
    view().setTextCursor(cursor);
    view().centerCursor();
    view().viewport()->repaint();
}

void Editor::keystroke(QChar character) {
    // The key code is fixed, but the event's text carries the character, which is what gets
    // inserted.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&view(), &press);
    // sendEvent has already handled the key synchronously; draining the main queue then runs the
    // work it queued, and the repaint puts the drawing cost inside the measurement as well.
    platform::Dispatch::drainMain();
    view().viewport()->repaint();
}

void idle(int milliseconds) {
    QEventLoop loop;
    // The precise timer keeps short waits close to the number of milliseconds asked for.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, double seconds) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < qint64(seconds * 1000)) {
        idle(5);
        platform::Dispatch::drainMain();
    }
    // done is checked once more, so a condition that became true during the last pass still
    // returns true after the time limit.
    return done();
}

namespace {

// A "<key>: <n> kB" line of /proc/self/status, in megabytes.
double statusMB(const std::string& key) {
    // A line such as "VmRSS:   12345 kB": stod skips the spaces and stops at " kB", giving 12345 /
    // 1024 ≈ 12.06. A missing file or key gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Matching on the key plus ":" stops one key from matching a longer key that begins with
        // the same letters.
        if (line.starts_with(key + ":")) {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

}  // namespace

double residentMB() {
    return statusMB("VmRSS");
}

double peakResidentMB() {
    return statusMB("VmHWM");
}

int runEditorBenchmarks(int argc, char** argv) {
    // Memory as the application keeps it.
    platform::keepLargeAllocationsApart();
    // The platform must be chosen before QApplication is constructed; a value already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Settings written by Qt go to this temporary folder, which is removed when the function
    // returns.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication application(argc, argv);
    // As the application binds it: delayed work (the statistics and save
    // timers) runs when it comes due, not at the next key.
    platform::bindMainQueueToQt();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchcorpus
