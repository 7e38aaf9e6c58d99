#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/SaveFailureBar.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/ApplicationMain.h"
#include "Application/Shell/MainWindow.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Shell/RunningApplication.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::AppDelegate;
using scrivloom::MainWindow;

namespace fs = std::filesystem;

// The child's status when this machine cannot make a read-only mount here.
constexpr int kNoReadOnlyMount = 77;
// The child's status when its note could be saved after all.
constexpr int kSaveDidNotFail = 78;

const QString kTyped = QStringLiteral("typed while saves fail");

// How the note's saves are made to fail for a process that runs as root,
// whom file modes do not stop.
enum class Failure {
    // The note's folder is mounted read-only (in a mount namespace of the
    // child's own).
    ReadOnlyFolder,
    // A folder stands where the note file should be.
    FolderInPlaceOfNote,
};

// How the person, or the session, ends the application.
enum class Door {
    // Alt+F4 or the title bar's close button: the window manager asks the
    // window to close.
    WindowClose,
    // The session ending: the session manager's "die" is a quit sent to the
    // application.
    QuitSentToApplication,
    Sigterm,
};

// Remounts `folder` read-only for this process and those it starts. False
// when the machine does not let this process make a mount namespace.
bool mountReadOnly(const fs::path& folder) {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Answers the question in the window's bar with "Save Elsewhere…" a turn
// after it was shown, as a person would with the mouse, and first writes to
// `report` what the window showed then.
void answerInTheBar(MainWindow& window, const fs::path& report) {
    scrivloom::SaveFailureBar& bar = *window.textEditorViewController().saveFailureBar();
    QObject::connect(&bar, &scrivloom::SaveFailureBar::noticesChanged, &bar, [&window, &bar, report] {
        for (QPushButton* button : bar.findChildren<QPushButton*>()) {
            if (!button->isVisible() || button->text() != QStringLiteral("Save Elsewhere…") ||
                !button->property("pressed").isNull()) {
                continue;
            }
            button->setProperty("pressed", true);
            std::ofstream out(report);
            for (const QString& line : bar.notices()) {
                if (line.startsWith(QStringLiteral("The note could not be saved. "))) {
                    out << "asked: " << line.section(u' ', 0, 5).toStdString() << "\n";
                }
            }
            out << "window shown: " << window.windowController().isVisible() << "\n"
                << "text: " << window.textEditorViewController().noteText().toStdString() << "\n";
            QTimer::singleShot(0, button, &QPushButton::click);
        }
    });
}

// Picks `path` in every save panel.
class PickingPanels : public platform::FilePanelPresenter {
public:
    explicit PickingPanels(fs::path path) : path_(std::move(path)) {}
    void beginSavePanel(const platform::SavePanel&, QWidget*,
                        std::function<void(std::optional<QString>)> completion) override {
        QTimer::singleShot(0, [this, completion] { completion(QString::fromStdString(path_.string())); });
    }
    void beginOpenPanel(const platform::OpenPanel&, QWidget*,
                        std::function<void(std::optional<QString>)> completion) override {
        completion(std::nullopt);
    }

private:
    fs::path path_;
};

// Types into the note, waits for the bar that says the save failed, then
// goes out through `door`.
void typeThenLeave(MainWindow& window, Door door) {
    auto& editor = window.textEditorViewController();
    editor.textView()->note().replaceWhole(kTyped);
    editor.saveNote({});
    const QDeadlineTimer deadline(30000);
    while (editor.saveFailureBar()->message().isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (editor.saveFailureBar()->message().isEmpty()) {
        std::_Exit(kSaveDidNotFail);
    }
    switch (door) {
        case Door::WindowClose:
            window.windowController().close();
            break;
        case Door::QuitSentToApplication: {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
            break;
        }
        case Door::Sigterm:
            ::raise(SIGTERM);
            break;
    }
}

// A fresh process's part: runs the whole program, from its entry to the end
// of its process, with the note's saves failing. Its words: the Failure and
// the Door (as numbers), the note's folder, the file the question's report
// goes to and the file the save panel picks.
void runProgramWithFailingSaves(const support::PartInput& input) {
    const auto failure = static_cast<Failure>(std::stoi(input.words().at(0)));
    const auto door = static_cast<Door>(std::stoi(input.words().at(1)));
    const fs::path noteFolder = input.words().at(2);
    const fs::path report = input.words().at(3);
    const fs::path elsewhere = input.words().at(4);
    // A program that neither asks nor ends fails the case, not the run.
    ::alarm(120);
    if (failure == Failure::ReadOnlyFolder && !mountReadOnly(noteFolder)) {
        std::_Exit(kNoReadOnlyMount);
    }
    std::vector<std::string> words = {"scrivloom", "-platform", "offscreen"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    platform::FilePanelPresenter::setCurrent(std::make_shared<PickingPanels>(elsewhere));
    scrivloom::runApplicationProcess(
        int(words.size()), argv.data(), [door, report](AppDelegate&, MainWindow& window) {
            answerInTheBar(window, report);
            QTimer::singleShot(0, [&window, door] { typeThenLeave(window, door); });
        });
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string("<missing>");
}

class QuitWithUnsavedNoteRun : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/scrivloom-test-bus", 1);
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        platform::SoundPlayer::setCurrent(std::make_shared<shelltest::SilentSounds>());
    }
    void TearDown() override { platform::UserDefaults::standard().removeObject("customFilePath"); }
};

// However the application is left while its note cannot be saved, the
// window stays (or comes back) with the question, and the typed text
// reaches the file the person picks instead of being lost.
TEST_F(QuitWithUnsavedNoteRun, EveryWayOutAsksBeforeLosingTextThatCouldNotBeSaved) {
    const support::FreshProcess program(runProgramWithFailingSaves);
    const struct {
        const char* name;
        Failure failure;
        Door door;
    } rows[] = {
        {"window closed, read-only folder", Failure::ReadOnlyFolder, Door::WindowClose},
        {"window closed, a folder in place of the note", Failure::FolderInPlaceOfNote, Door::WindowClose},
        {"session ends, read-only folder", Failure::ReadOnlyFolder, Door::QuitSentToApplication},
        {"SIGTERM, a folder in place of the note", Failure::FolderInPlaceOfNote, Door::Sigterm},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        support::TempDir place;
        const fs::path noteFolder = place / "notes";
        fs::create_directories(noteFolder);
        fs::path note = noteFolder / "note.txt";
        if (row.failure == Failure::FolderInPlaceOfNote) {
            fs::create_directories(note);
        } else {
            std::ofstream(note) << "saved before";
        }
        platform::UserDefaults::standard().setString(note.string(), "customFilePath");
        const fs::path report = place / "report.txt";
        const fs::path elsewhere = place / "kept.txt";

        const support::ChildEnd end = program.run({std::to_string(static_cast<int>(row.failure)),
                                                   std::to_string(static_cast<int>(row.door)),
                                                   noteFolder.string(), report.string(), elsewhere.string()});

        if (end.exitedWith(kNoReadOnlyMount)) {
            std::cout << "[ SKIPPED  ] " << row.name << ": no read-only mount can be made here\n";
            continue;
        }
        ASSERT_FALSE(end.exitedWith(kSaveDidNotFail)) << "the save did not fail";
        EXPECT_TRUE(end.exitedWith(0)) << end.describe();
        EXPECT_EQ(readAll(report), "asked: The note could not be saved.\nwindow shown: 1\ntext: " +
                                       kTyped.toStdString() + "\n")
            << "the process ended without asking";
        EXPECT_EQ(readAll(elsewhere), kTyped.toStdString()) << "the typed text is in no file";
        if (row.failure == Failure::ReadOnlyFolder) {
            EXPECT_EQ(readAll(note), "saved before");
        } else {
            EXPECT_TRUE(fs::is_directory(note));
        }
    }
}

}  // namespace
