#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Application/Editor/ConfirmOCRWindowController.h"
#include "Application/Editor/CustomLinks.h"
#include "Application/Editor/EditorHost.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/SaveFailureBar.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Application/Editor/Styles.h"
#include "Application/Editor/TextEditorViewController.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Editor/NoteMachine.h"
#include "tests/support/FakeShell.h"
#include "tests/support/ManualTime.h"
#include "tests/support/TempDir.h"

// Failures show texts, not their bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace editor_test {

// Dismisses the bar's notice on `line` with the mouse, as the person does.
inline void dismissNotice(const scrivloom::SaveFailureBar& bar, int line) {
    const auto buttons = bar.findChildren<QToolButton*>(scrivloom::SaveFailureBar::kDismissButtonName);
    std::vector<QToolButton*> shown;
    for (QToolButton* button : buttons) {
        if (button->isVisibleTo(&bar)) {
            shown.push_back(button);
        }
    }
    ASSERT_LT(std::size_t(line), shown.size());
    QTest::mouseClick(shown[std::size_t(line)], Qt::LeftButton);
}

// A line of `length` characters: numbered words, one space apart.
inline QString longLine(qsizetype length, const QString& prefix = QStringLiteral("w")) {
    QString line;
    for (int word = 0; line.size() < length; ++word) {
        line += prefix + QString::number(word) + u' ';
    }
    line.truncate(length);
    if (line.endsWith(u' ')) {
        line[line.size() - 1] = u'x';
    }
    return line;
}

// Where two texts first differ, so that a failure on a long note shows a
// place rather than the whole text; -1 when they are the same.
inline qsizetype firstDifference(const QString& text, const QString& expected) {
    const qsizetype common = std::min(text.size(), expected.size());
    for (qsizetype at = 0; at < common; ++at) {
        if (text[at] != expected[at]) {
            return at;
        }
    }
    return text.size() == expected.size() ? -1 : common;
}

// The text the view shows: a preview's while one is shown, else the note's,
// as far as it has come in.
inline QString shownText(scrivloom::NoteTextView& view) {
    if (!view.isPreviewing() && !view.note().isLoading()) {
        return view.note().text();
    }
    const scrivloom::NoteLines& lines = view.lines();
    return lines.text(0, view.document()->characterCount() - 1, lines.lineBreak());
}

// A line of `length` hex digits and nothing else, as a dump is.
inline QString hexLine(qsizetype length) {
    QString line(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        line[i] = QChar(u"0123456789abcdef"[(i * 7 + i / 5) % 16]);
    }
    return line;
}

// The review sheet as the editor fills it in, recording what it was asked.
class FakeReviewSheet : public scrivloom::ConfirmOCRWindowController {
public:
    enum class State { Idle, Waiting, Result, Error };
    void beginWaiting() override { state = State::Waiting; }
    void showResult() override { state = State::Result; }
    void showError() override { state = State::Error; }
    void showProgress(const QString& partial) override { progress.push_back(partial); }
    State state = State::Idle;
    std::vector<QString> progress;
};

// The application around the editor.
class FakeEditorHost : public scrivloom::EditorHost {
public:
    std::optional<QString> standardInput;
    bool streaming = false;
    bool cancellable = true;
    std::vector<std::pair<std::optional<QString>, bool>> finished;
    std::vector<std::shared_ptr<FakeReviewSheet>> sheets;
    std::vector<std::shared_ptr<scrivloom::ConfirmOCRWindowController>> shown;

    std::optional<QString> standardInputText() const override { return standardInput; }
    bool isStreamingToMarked() const override { return streaming; }
    // Whether finishCommand answers that the note took the text.
    bool takesText = true;
    bool finishCommand(const std::optional<QString>& output, bool quiet) override {
        finished.emplace_back(output, quiet);
        return takesText;
    }
    bool runIsCancellable() const override { return cancellable; }
    std::shared_ptr<scrivloom::ConfirmOCRWindowController> makeReviewSheet() override {
        sheets.push_back(std::make_shared<FakeReviewSheet>());
        return sheets.back();
    }
    void beginReviewSheet(const std::shared_ptr<scrivloom::ConfirmOCRWindowController>& sheet) override {
        shown.push_back(sheet);
    }
    void endReviewSheet(const std::shared_ptr<scrivloom::ConfirmOCRWindowController>& sheet) override {
        std::erase(shown, sheet);
    }
    // The test's shell, as the application hands its delegate.
    scrivloom::ShellServices* sheetHost() override { return support::FakeShell::installed(); }
};

// Remembers what would have been opened in the desktop's programs.
class FakeWorkspace : public platform::Workspace {
public:
    FakeWorkspace() { platform::Workspace::setShared(this); }
    ~FakeWorkspace() override { platform::Workspace::setShared(nullptr); }
    bool openURL(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// Types `text` into `widget` one key at a time, as the keyboard would.
inline void type(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        const int key = character == u'\n' ? int(Qt::Key_Return) : int(character.toUpper().unicode());
        const QString sent = character == u'\n' ? QStringLiteral("\r") : QString(character);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, sent);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, sent);
        QApplication::sendEvent(widget, &release);
    }
}

// A left click at `point` of `widget`, as the mouse gives it.
inline void click(QWidget* widget, const QPoint& point) {
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Holds every worker of the global queue, and lets them go one at a time:
// what is posted meanwhile waits, and runs in the order it was posted on the
// worker let go.
class HeldWorkers {
public:
    HeldWorkers() {
        const unsigned workers = std::max(2U, std::thread::hardware_concurrency());
        std::atomic<unsigned> holding{0};
        for (unsigned worker = 0; worker < workers; ++worker) {
            gates_.emplace_back();
            platform::Dispatch::global().async([&holding, gate = gates_.back().get_future().share()] {
                ++holding;
                gate.wait();
            });
        }
        while (holding.load() < workers) {
            std::this_thread::yield();
        }
    }
    ~HeldWorkers() {
        while (letGo_ < gates_.size()) {
            letOneGo();
        }
    }
    void letOneGo() { gates_[letGo_++].set_value(); }

private:
    std::vector<std::promise<void>> gates_;
    std::size_t letGo_ = 0;
};

// Settings the editor reads, put back after each test.
class EditorSettings {
public:
    EditorSettings() { reset(); }
    ~EditorSettings() { reset(); }
    static void reset() {
        auto& defaults = platform::UserDefaults::standard();
        for (const char* key : {"showsLineNumbers", "doesNotWrapLines", "linkMode",
                                "showsInvisibleCharacters", "baseFontSize"}) {
            defaults.removeObject(key);
        }
        scrivloom::Styles::shared().clearFontCache();
        scrivloom::customLinkRules.clear();
    }
};

// An editor on a note of its own, with the manual clock, a stand-in shell
// and the statistics panel attached.
class EditorTest : public ::testing::Test {
protected:
    // Opens the editor on a note that holds `noteText` and waits until the
    // whole note is in the view.
    void makeEditor(const QString& noteText, std::optional<QString> standardInput = std::nullopt) {
        openEditor(noteText, std::move(standardInput));
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
    }
    // Opens the editor; a long note is still coming in when it returns.
    void openEditor(const QString& noteText, std::optional<QString> standardInput = std::nullopt) {
        std::filesystem::create_directories(machine.noteFile().parent_path());
        support::writeFile(machine.noteFile(), noteText.toStdString());
        host.standardInput = std::move(standardInput);
        editor = std::make_unique<scrivloom::TextEditorViewController>(host, machine.helper());
        panel = std::make_unique<scrivloom::NoteInfoViewController>();
        editor->setNoteInfoViewController(panel.get());
        editor->resize(600, 400);
    }

    scrivloom::NoteTextView& view() { return *editor->textView(); }
    QString noteOnDisk() const { return QString::fromStdString(support::readFile(machine.noteFile())); }
    void advance(double seconds) { platform::MainLoop::advance(seconds); }
    void placeCaret(int position) {
        QTextCursor cursor = view().textCursor();
        cursor.setPosition(position);
        view().setTextCursor(cursor);
    }
    // Selects the first `length` characters (0: puts the caret at the start).
    void selectFromStart(int length) {
        QTextCursor cursor(view().document());
        cursor.setPosition(length, QTextCursor::KeepAnchor);
        view().setTextCursor(cursor);
    }

    EditorSettings settings;
    support::ManualTime time;
    support::FakeShell shell;
    // Saves are written on the main queue, so that the manual clock steps
    // through them and their retries in order.
    NoteMachine machine{{}, false, &platform::Dispatch::main()};
    FakeEditorHost host;
    std::unique_ptr<scrivloom::TextEditorViewController> editor;
    std::unique_ptr<scrivloom::NoteInfoViewController> panel;
};

// Counts the layout requests a widget is sent.
class LayoutRequests : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++count;
        }
        return false;
    }
};

}  // namespace editor_test
