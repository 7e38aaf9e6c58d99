#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/TextFileURL.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/ApplicationMain.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/MainWindow.h"
#include "Application/Shell/Termination.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedid/Model/ZEDECustomProperties.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "tests/Application/Shell/RunningApplication.h"
#include "tests/Application/Shell/TelemetryLaunchFixture.h"
#include "tests/support/FreshProcess.h"

namespace {

using scrivloom::AppDelegate;
using scrivloom::MainWindow;

using Drive = std::function<void(AppDelegate&, MainWindow&)>;

// A part of the test that runs the whole program in a fresh process, from
// its process entry to the end of its process; `drive` runs once the window
// is shown and ends by quitting.
support::FreshProcess programProcess(const Drive& drive) {
    return support::FreshProcess([drive](const support::PartInput&) {
        std::vector<std::string> words = {"scrivloom", "-platform", "offscreen"};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        scrivloom::runApplicationProcess(int(words.size()), argv.data(),
                                         [&drive](AppDelegate& delegate, MainWindow& window) {
                                             QTimer::singleShot(0, [&] { drive(delegate, window); });
                                         });
    });
}

const scrivloom::Action& actionNamed(const QString& paletteName) {
    const auto& table = scrivloom::actionTable();
    const auto found = std::find_if(table.begin(), table.end(), [&](const scrivloom::Action& action) {
        return action.paletteName == paletteName;
    });
    if (found == table.end()) {
        throw std::runtime_error("no action named " + paletteName.toStdString());
    }
    return *found;
}

QString noteFileText() {
    QFile file(scrivloom::Constants::textFileURL().toLocalFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<unreadable>");
}

// A table the process made once, as the text code's tables are; its end
// shows whether the program's end took the statics apart.
struct ProcessTable {
    std::atomic<bool> readByWork{false};
    ~ProcessTable() {
        if (readByWork) {
            // Code reading a table taken apart crashes, or reads garbage;
            // this status says which table was taken apart under it.
            std::_Exit(70);
        }
    }
};

ProcessTable& processTable() {
    static ProcessTable table;
    return table;
}

class QuitWhileWorking : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/scrivloom-test-bus", 1);
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        platform::SoundPlayer::setCurrent(std::make_shared<shelltest::SilentSounds>());
    }
};

TEST_F(QuitWhileWorking, TheProgramEndsWithoutTakingApartTheTablesThatBackgroundWorkReads) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under the race detector the program ends normally, for its reports";
#endif
    const support::FreshProcess program = programProcess([](AppDelegate& delegate, MainWindow&) {
        ProcessTable& table = processTable();
        // Work that outlives the quit, reading the table until the very end.
        platform::Dispatch::global().async([&table] {
            for (;;) {
                table.readByWork = true;
            }
        });
        while (!table.readByWork) {
            QApplication::processEvents();
        }
        delegate.termination().terminate();
    });

    const support::ChildEnd end = program.run();
    EXPECT_TRUE(end.exitedWith(0)) << end.describe();
}

TEST_F(QuitWhileWorking, QuittingWhileACommandRunsOnALongNoteSavesTheNoteAndEndsCleanly) {
    // Host names without a scheme are checked against the known top-level
    // domains, so the command reads that table all through the note.
    QString note;
    for (int line = 0; note.size() < 12'000'000; ++line) {
        note += QStringLiteral("see host%1.example.com and mail.host%1.org or notes.%1.dev\n").arg(line);
    }
    const support::FreshProcess program = programProcess([&note](AppDelegate& delegate, MainWindow& window) {
        window.textEditorViewController().textView()->note().replaceWhole(note);
        const scrivloom::Action& convert = actionNamed(QStringLiteral("Convert URLs to Markdown Links"));
        delegate.runner().runCommand(convert.makeCommand(), convert.kind);
        if (!delegate.runner().isRunPending()) {
            std::_Exit(71);  // the command ended before the quit: nothing is tested
        }
        delegate.termination().terminate();
    });
    for (int run = 0; run < 3; ++run) {
        const support::ChildEnd end = program.run();
        ASSERT_TRUE(end.exitedWith(0)) << "run " << run << ": " << end.describe();
        EXPECT_EQ(noteFileText(), note) << "run " << run;
    }
}

TEST_F(QuitWhileWorking, ACommandsRunCounterSetJustBeforeTheQuitIsInTheSettingsFile) {
    const support::FreshProcess program = programProcess([](AppDelegate& delegate, MainWindow& window) {
        window.textEditorViewController().textView()->note().replaceWhole(QStringLiteral("pear\napple\nfig"));
        const scrivloom::Action& sort = actionNamed(QStringLiteral("Sort Ascending"));
        delegate.runner().runCommand(sort.makeCommand(), sort.kind);
        delegate.termination().terminate();
    });
    const std::string counter = "command_run_Sort Ascending";
    platform::UserDefaults::resetStandard();
    const std::int64_t before = platform::UserDefaults::standard().integerForKey(counter);

    const support::ChildEnd end = program.run();
    ASSERT_TRUE(end.exitedWith(0)) << end.describe();
    // The child's settings reach the file; this process reads it anew.
    platform::UserDefaults::resetStandard();
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(counter), before + 1);
}

// The rows of the telemetry client's log store, or -1 when it cannot be read.
std::int64_t storedLogs() {
    const std::filesystem::path store =
        std::filesystem::path(platform::FileManager::applicationSupportDirectory()) /
        "org.scrivloom.ZedEzedid" / "Logs.sqlite";
    sqlite3* db = nullptr;
    std::int64_t rows = -1;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM logs", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW) {
            rows = sqlite3_column_int64(count, 0);
        }
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return rows;
}

class QuitWithTelemetry : public shelltest::TelemetryLaunchFixture {};

TEST_F(QuitWithTelemetry, ALogSentJustBeforeTheQuitIsInTheLogStoreOnceTheProgramEnded) {
    const support::FreshProcess program = programProcess([](AppDelegate& delegate, MainWindow&) {
        if (!waitForSession()) {
            std::_Exit(72);
        }
        auto properties = std::make_shared<zedezedid::ZEDECustomProperties>();
        properties->setString("value", "key");
        zedezedid::ZEDEZedEzedid::setCustomProperties(properties);
        delegate.termination().terminate();
    });
    storeSecret();

    const support::ChildEnd end = program.run();
    ASSERT_TRUE(end.exitedWith(0)) << end.describe();
    // The analytics start-service log, the first start-session log and the
    // custom-properties log sent at the quit.
    EXPECT_EQ(storedLogs(), 3);
}

}  // namespace
