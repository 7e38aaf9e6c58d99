#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "Application/Commands/Settings.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/SaveFailureBar.h"
#include "Application/Editor/TextEditorViewController.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/MainWindow.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Shell/RunningApplication.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using scrivloom::AppDelegate;
using scrivloom::MainWindow;

// The files beside `file` that keep what stood in its place.
std::vector<fs::path> setAside(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

class SettingsNoticesRun : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/scrivloom-test-bus", 1);
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        platform::SoundPlayer::setCurrent(sounds);
        fs::create_directories(settings.parent_path());
    }

    // Starts the program as a person would, with the settings file as it is
    // now, and runs `drive` once its window is shown.
    int run(const std::function<void(MainWindow&)>& drive) {
        platform::UserDefaults::resetStandard();
        return shelltest::runApplication([&](AppDelegate&, MainWindow& window) { drive(window); });
    }

    // Lets the main queue run until the window's bar says something, and
    // keeps what it says in `said`.
    bool noticeShown(MainWindow& main) {
        const scrivloom::SaveFailureBar& bar = *main.textEditorViewController().saveFailureBar();
        const bool shown = platform::MainLoop::runUntil([&] { return !bar.notices().isEmpty(); }, 10);
        said = bar.notices();
        return shown;
    }
    // Lets the main queue run until the window's bar shows something, and
    // keeps in `said` all it says, its lines of saves and its notices alike.
    bool barShown(MainWindow& main) {
        const scrivloom::SaveFailureBar& bar = *main.textEditorViewController().saveFailureBar();
        // A notice told once the window is up comes a turn after the bar's
        // lines: both are waited for a little.
        const bool shown = platform::MainLoop::runUntil([&] { return !bar.isHidden(); }, 10);
        platform::MainLoop::advance(0.1);
        said = bar.message().isEmpty() ? QStringList() : bar.message().split(u'\n');
        said.append(bar.notices());
        return shown;
    }
    // The lines of `said` that begin with `title`, without it.
    std::vector<QString> saidUnder(const QString& title) const {
        std::vector<QString> found;
        for (const QString& line : said) {
            if (line.startsWith(title + u' ')) {
                found.push_back(line.mid(title.size() + 1));
            }
        }
        return found;
    }

    const fs::path settings = fs::path(platform::FileManager::configDirectory()) / "Defaults.plist";
    std::shared_ptr<shelltest::SilentSounds> sounds = std::make_shared<shelltest::SilentSounds>();
    // What the window's bar said, a line each, as the last look found it.
    QStringList said;
};

// Said only on standard error, which a start from the desktop never shows,
// the settings set aside would seem simply lost.
TEST_F(SettingsNoticesRun, DamagedSettingsAtTheStartAreToldInTheWindowOnceWithWhereTheyAreKept) {
    const std::string damaged = "<plist><dict><key>baseFontSize</key><integer>30</integer>";
    support::writeFile(settings, damaged);
    testing::internal::CaptureStderr();
    const int status = run([&](MainWindow& main) { EXPECT_TRUE(noticeShown(main)); });
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    const auto kept = setAside(settings);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(support::readFile(kept[0]), damaged);
    const auto told = saidUnder(QStringLiteral("The settings file could not be read."));
    ASSERT_EQ(told.size(), 1u) << "the window says nothing of the settings set aside";
    EXPECT_TRUE(told[0].contains(QString::fromStdString(kept[0].string()))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QString::fromStdString(settings.string())));
    EXPECT_EQ(said.size(), 1);
    // Set aside as the settings are first read, before anything is written
    // in its place: the words name no new file.
    EXPECT_FALSE(told[0].contains(QStringLiteral("new file"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("starts with its default settings")))
        << told[0].toStdString();
}

// Another program, or a restore, puts a file in the settings' place that
// cannot be read as settings while the program runs: the next change sets it
// aside before writing, and the window says where.
TEST_F(SettingsNoticesRun, SettingsThatBecomeUnreadableWhileRunningAreSetAsideAtTheNextChangeAndTold) {
    const std::string large =
        "<plist><dict><key>extra</key><string>" + std::string(5u << 20, 'x') + "</string></dict></plist>";

    testing::internal::CaptureStderr();
    const int status = run([&](MainWindow& main) {
        support::writeFile(settings, large);
        QAction* wrap =
            scrivloom::menuItem(*main.windowController().menuBar(), scrivloom::selectors::kToggleWrapLines);
        ASSERT_NE(wrap, nullptr);
        wrap->trigger();
        EXPECT_TRUE(noticeShown(main));
    });
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    const auto kept = setAside(settings);
    ASSERT_EQ(kept.size(), 1u) << "the file in the settings' place was written over";
    EXPECT_TRUE(support::readFile(kept[0]) == large);
    EXPECT_TRUE(platform::UserDefaults(settings).boolForKey("doesNotWrapLines"));
    const auto told = saidUnder(QStringLiteral("The settings file could not be read."));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains(QString::fromStdString(kept[0].string()))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("saved to a new file in its place")))
        << told[0].toStdString();
}

// Settings grown past what the program reads at its start are kept for the
// run and not written; said only on standard error, the person would find
// them gone at the next start. Every change meanwhile fails the same way:
// the window says it once.
TEST_F(SettingsNoticesRun, SettingsTooLargeToSaveAreToldInTheWindowOnce) {
    const std::string huge(platform::kLargestSettingsFile, 'x');
    std::size_t shownBeforeTheEnd = 0;

    testing::internal::CaptureStderr();
    const int status = run([&](MainWindow& main) {
        scrivloom::settings::prependText().set(huge);
        QAction* wrap =
            scrivloom::menuItem(*main.windowController().menuBar(), scrivloom::selectors::kToggleWrapLines);
        ASSERT_NE(wrap, nullptr);
        wrap->trigger();
        wrap->trigger();
        EXPECT_TRUE(noticeShown(main));
        // Whatever the changes posted to the main queue is shown before this.
        bool drained = false;
        platform::Dispatch::main().async([&drained] { drained = true; });
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return drained; }, 10));
        said = main.textEditorViewController().saveFailureBar()->notices();
        shownBeforeTheEnd = std::size_t(said.size());
    });
    const std::string complaint = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(shownBeforeTheEnd, 1u);
    const auto told = saidUnder(QStringLiteral("The settings are not saved."));
    ASSERT_EQ(told.size(), 1u) << complaint;
    EXPECT_TRUE(told[0].contains(QString::number(platform::kLargestSettingsFile))) << told[0].toStdString();
    EXPECT_FALSE(platform::UserDefaults(settings).objectForKey("prependText").has_value())
        << "a file the next start would set aside was written";
}

// A number where the note's path belongs made the note go to a file named
// after it in whatever folder the program was started from, and the note
// showed empty without a word.
TEST_F(SettingsNoticesRun, ACustomNotePathThatIsNoAbsolutePathKeepsTheNoteInPlaceAndTheWindowSaysWhy) {
    const fs::path note = fs::path(platform::FileManager::applicationSupportDirectory()) / "text.txt";
    support::writeFile(note, "the real note");
    support::writeFile(settings,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                       "\t<key>customFilePath</key>\n\t<integer>42</integer>\n</dict>\n</plist>\n");
    const support::TempDir started;
    const fs::path before = fs::current_path();
    fs::current_path(started.path());
    QString shown;

    const int status = run([&](MainWindow& main) {
        EXPECT_TRUE(noticeShown(main));
        shown = main.textEditorViewController().textView()->note().text();
        main.textEditorViewController().textView()->note().replaceWhole(QStringLiteral("typed"));
    });
    fs::current_path(before);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, QStringLiteral("the real note"));
    EXPECT_EQ(support::readFile(note), "typed");
    EXPECT_TRUE(fs::is_empty(started.path())) << "the note went to the folder the program was started from";
    const auto told = saidUnder(QStringLiteral("The note is kept at its usual place."));
    ASSERT_EQ(told.size(), 1u) << "the window says nothing of the path passed over";
    EXPECT_TRUE(told[0].contains(QStringLiteral("42"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QString::fromStdString(note.string())));
}

// A note place that cannot hold the note: a custom path naming a folder, a
// device, a folder that cannot be written or a path under a file, or the
// usual note file as a symbolic link that leads nowhere (its share not
// mounted, a loop). The note showed empty, or took typing, with no word until
// the first save failed; the window says it at the start, as for a custom
// path passed over, and the place is left as it was.
struct UnusablePlaceRow {
    const char* name;
    // Makes the place under `elsewhere` and answers the custom path to set
    // (empty: the note's usual file is the place).
    std::function<fs::path(const fs::path& elsewhere, const fs::path& usual)> make;
    // The notice's first sentence and words it holds.
    const char* title;
    const char* why;
    // What the note shows.
    const char* shown = "";
    bool closedToThisUser = false;
};

// Rows go by their names in what the test prints.
void PrintTo(const UnusablePlaceRow& row, std::ostream* out) {
    *out << row.name;
}

class UnusableNotePlaceRun : public SettingsNoticesRun,
                             public ::testing::WithParamInterface<UnusablePlaceRow> {
protected:
    void TearDown() override {
        // The folder closed by a row is opened again, to be removed.
        std::error_code ignored;
        fs::permissions(elsewhere / "closed", fs::perms::owner_all, ignored);
        SettingsNoticesRun::TearDown();
    }
    const support::TempDir elsewhere;
};

const UnusablePlaceRow kUnusablePlaces[] = {
    {"AFolder",
     [](const fs::path& elsewhere, const fs::path&) {
         fs::create_directory(elsewhere / "notes");
         return elsewhere / "notes";
     },
     "The note is not opened.", "is a folder, not a file"},
    {"ADevice", [](const fs::path&, const fs::path&) { return fs::path("/dev/null"); },
     "The note is not opened.", "is a device, not a file"},
    {"AFileInAFolderThatCannotBeWritten",
     [](const fs::path& elsewhere, const fs::path&) {
         fs::create_directory(elsewhere / "closed");
         support::writeFile(elsewhere / "closed" / "notes.txt", "the note");
         fs::permissions(elsewhere / "closed", fs::perms(0555));
         return elsewhere / "closed" / "notes.txt";
     },
     "The note cannot be saved.", "a folder that cannot be written", "the note", true},
    {"APathInAMissingFolder",
     [](const fs::path& elsewhere, const fs::path&) { return elsewhere / "unmounted" / "notes.txt"; },
     "The note is not opened.", "a folder that is missing"},
    {"APathUnderAFile",
     [](const fs::path& elsewhere, const fs::path&) {
         support::writeFile(elsewhere / "file.txt", "kept");
         return elsewhere / "file.txt" / "notes.txt";
     },
     "The note is not opened.", "which is a file, not a folder"},
    {"TheNoteFileAsALinkIntoAMissingFolder",
     [](const fs::path& elsewhere, const fs::path& usual) {
         fs::create_symlink(elsewhere / "unmounted" / "notes.txt", usual);
         return fs::path();
     },
     "The note is not opened.", "whose folder is missing"},
    {"TheNoteFileAsALinkToItself",
     [](const fs::path&, const fs::path& usual) {
         fs::create_symlink(usual.filename(), usual);
         return fs::path();
     },
     "The note is not opened.", "loop"},
};

TEST_P(UnusableNotePlaceRun, TheWindowSaysWhyAtTheStartAndThePlaceIsLeftAsItWas) {
    const UnusablePlaceRow& row = GetParam();
    if (row.closedToThisUser && ::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not keep the superuser out";
    }
    const fs::path usual = fs::path(platform::FileManager::applicationSupportDirectory()) / "text.txt";
    fs::create_directories(usual.parent_path());
    const fs::path custom = row.make(elsewhere.path(), usual);
    if (!custom.empty()) {
        support::writeFile(settings,
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>customFilePath</key>\n\t<string>" +
                               custom.string() + "</string>\n</dict>\n</plist>\n");
    }
    const fs::path place = custom.empty() ? usual : custom;
    const fs::file_status before = fs::symlink_status(place);
    const std::vector<fs::path> namesBefore = support::namesUnder(elsewhere.path());
    QString shown;

    testing::internal::CaptureStderr();
    const int status = run([&](MainWindow& main) {
        EXPECT_TRUE(barShown(main));
        shown = main.textEditorViewController().textView()->note().text();
    });
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, QString::fromUtf8(row.shown));
    const auto told = saidUnder(QString::fromUtf8(row.title));
    ASSERT_EQ(told.size(), 1u) << "the window says nothing of the place";
    const QString words = told[0];
    EXPECT_TRUE(words.contains(QString::fromStdString(place.string()))) << words.toStdString();
    EXPECT_TRUE(words.contains(QString::fromUtf8(row.why))) << words.toStdString();
    EXPECT_EQ(words.contains(QStringLiteral("\"customFilePath\"")), !custom.empty()) << words.toStdString();
    // One cause, one line: the bar's lines of saves and its notices say it
    // once between them.
    EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_EQ(fs::symlink_status(place).type(), before.type()) << "the place was replaced";
    EXPECT_EQ(support::namesUnder(elsewhere.path()), namesBefore) << "something was made beside the place";
    if (!custom.empty()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(usual))) << "the note went to its usual place";
    }
}

INSTANTIATE_TEST_SUITE_P(Places, UnusableNotePlaceRun, ::testing::ValuesIn(kUnusablePlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
