// The note editor of the window benchmarks: an editor pane on a note file of
// its own in a temporary folder (settings there too), made and drawn
// offscreen, driven with key events as a person's keys arrive. Main thread
// only; QApplication must exist.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>

#include "Application/Editor/DataHelper.h"
#include "Application/Editor/EditorHost.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/TextEditorViewController.h"
#include "Platform/Foundation/UserDefaults.h"

namespace benchcorpus {

// A note of about `bytes` UTF-8 bytes in lines of twelve words of prose
// (accents and Japanese among them), with `links` tracker references
// ("PRJ-<n>") spread evenly over it. The same every run.
QString makeNote(qsizetype bytes, int links);

// The host of a window without a shell: no standard input, no streaming,
// no review sheets.
class BenchHost final : public scrivloom::EditorHost {
public:
    std::optional<QString> standardInputText() const override { return std::nullopt; }
    bool isStreamingToMarked() const override { return false; }
    bool finishCommand(const std::optional<QString>&, bool) override { return true; }
    bool runIsCancellable() const override { return false; }
    std::shared_ptr<scrivloom::ConfirmOCRWindowController> makeReviewSheet() override { return nullptr; }
    void beginReviewSheet(const std::shared_ptr<scrivloom::ConfirmOCRWindowController>&) override {}
    void endReviewSheet(const std::shared_ptr<scrivloom::ConfirmOCRWindowController>&) override {}
    scrivloom::ShellServices* sheetHost() override { return nullptr; }
};

// The main of a benchmark program over editor windows: offscreen unless
// QT_QPA_PLATFORM names another platform, settings in a temporary folder, the
// main queue bound to Qt's event loop as in the application, then the
// registered benchmarks run. Returns the exit code.
int runEditorBenchmarks(int argc, char** argv);

// An editor window on a note file of its own that holds `text`.
class Editor {
public:
    explicit Editor(const QString& text, bool wraps = true);
    ~Editor();

    // Makes the editor, draws it once and waits until the whole note is in
    // (a long one comes in over turns of the event loop); with `withPanel`
    // the statistics panel is attached, so the figures are measured as in
    // the window. `place`, when given, puts the editor and the panel (null
    // without one) in a window of the caller's before the note comes in, as
    // the application's window holds them; else the editor is a window of
    // its own, 900 x 700.
    void open(bool withPanel = false, const std::function<void(QWidget& editor, QWidget* panel)>& place = {});

    scrivloom::NoteTextView& view() { return *controller_->textView(); }
    scrivloom::TextEditorViewController& controller() { return *controller_; }
    scrivloom::DataHelper& data() { return *data_; }
    // The statistics panel open(true) attached; null without one.
    scrivloom::NoteInfoViewController* panel() { return panel_.get(); }
    platform::UserDefaults& defaults() { return *defaults_; }
    std::filesystem::path noteFile() const { return folder() / "text.txt"; }
    std::filesystem::path home() const { return std::filesystem::path(home_.path().toStdString()); }

    // Puts the caret at the end of the block `fraction` of the way down the
    // note (0: the first, 1: the last) and scrolls it into view.
    void caretAt(double fraction);
    void caretToMiddle() { caretAt(0.5); }

    // One key typed, what the editor does after it on the main thread, and
    // the view drawn again.
    void keystroke(QChar character);

private:
    std::filesystem::path folder() const { return home() / "data"; }

    QTemporaryDir home_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::shared_ptr<scrivloom::DataHelper> data_;
    BenchHost host_;
    std::unique_ptr<scrivloom::NoteInfoViewController> panel_;
    std::unique_ptr<scrivloom::TextEditorViewController> controller_;
};

// Lets the event loop run for `milliseconds`, as between a person's keys.
void idle(int milliseconds);
// Runs the event loop, and the main queue, until `done` holds or `seconds`
// pass; whether it holds.
bool waitFor(const std::function<bool()>& done, double seconds);

// The resident memory of this process now and at its peak, in megabytes.
double residentMB();
double peakResidentMB();

}  // namespace benchcorpus
