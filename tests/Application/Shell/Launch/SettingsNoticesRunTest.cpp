#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <memory>
#include <vector>

#include "Application/Editor/Note.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/MainWindow.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/Alert.h"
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

// Records the sheets shown and on which window; answers each with its first
// button.
class ShownSheets : public platform::AlertPresenter {
public:
    int runModal(const platform::Alert& alert) override {
        shown.push_back({alert, nullptr});
        return 0;
    }
    void beginSheet(const platform::Alert& alert, QWidget* window,
                    std::function<void(int)> completion) override {
        shown.push_back({alert, window});
        if (completion) {
            completion(0);
        }
    }
    // Answered at once: no sheet stays to be ended.
    void endSheet(QWidget*) override {}
    // The sheets whose message is `message`.
    std::vector<platform::Alert> titled(const QString& message) const {
        std::vector<platform::Alert> found;
        for (const auto& [alert, window] : shown) {
            if (alert.messageText == message) {
                found.push_back(alert);
            }
        }
        return found;
    }

    std::vector<std::pair<platform::Alert, QWidget*>> shown;
};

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
        previousAlerts = platform::AlertPresenter::setCurrent(sheets);
        fs::create_directories(settings.parent_path());
    }
    void TearDown() override { platform::AlertPresenter::setCurrent(previousAlerts); }

    // Starts the program as a person would, with the settings file as it is
    // now, and runs `drive` once its window is shown.
    int run(const std::function<void(MainWindow&)>& drive) {
        platform::UserDefaults::resetStandard();
        return shelltest::runApplication([&](AppDelegate&, MainWindow& window) { drive(window); });
    }

    // Lets the main queue run until a sheet is shown.
    bool sheetShown() const {
        return platform::MainLoop::runUntil([&] { return !sheets->shown.empty(); }, 10);
    }

    const fs::path settings = fs::path(platform::FileManager::configDirectory()) / "Defaults.plist";
    std::shared_ptr<shelltest::SilentSounds> sounds = std::make_shared<shelltest::SilentSounds>();
    std::shared_ptr<ShownSheets> sheets = std::make_shared<ShownSheets>();
    std::shared_ptr<platform::AlertPresenter> previousAlerts;
};

// Said only on standard error, which a start from the desktop never shows,
// the settings set aside would seem simply lost.
TEST_F(SettingsNoticesRun, DamagedSettingsAtTheStartAreToldInTheWindowOnceWithWhereTheyAreKept) {
    const std::string damaged = "<plist><dict><key>baseFontSize</key><integer>30</integer>";
    support::writeFile(settings, damaged);
    QWidget* window = nullptr;

    testing::internal::CaptureStderr();
    const int status = run([&](MainWindow& main) {
        window = &main.windowController();
        EXPECT_TRUE(sheetShown());
    });
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    const auto kept = setAside(settings);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(support::readFile(kept[0]), damaged);
    const auto told = sheets->titled(QStringLiteral("The settings file could not be read."));
    ASSERT_EQ(told.size(), 1u) << "the window says nothing of the settings set aside";
    EXPECT_TRUE(told[0].informativeText.contains(QString::fromStdString(kept[0].string())))
        << told[0].informativeText.toStdString();
    EXPECT_TRUE(told[0].informativeText.contains(QString::fromStdString(settings.string())));
    EXPECT_EQ(sheets->shown.size(), 1u);
    EXPECT_EQ(sheets->shown[0].second, window);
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
        EXPECT_TRUE(sheetShown());
    });
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    const auto kept = setAside(settings);
    ASSERT_EQ(kept.size(), 1u) << "the file in the settings' place was written over";
    EXPECT_TRUE(support::readFile(kept[0]) == large);
    EXPECT_TRUE(platform::UserDefaults(settings).boolForKey("doesNotWrapLines"));
    const auto told = sheets->titled(QStringLiteral("The settings file could not be read."));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].informativeText.contains(QString::fromStdString(kept[0].string())))
        << told[0].informativeText.toStdString();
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
        EXPECT_TRUE(sheetShown());
        shown = main.textEditorViewController().textView()->note().text();
        main.textEditorViewController().textView()->note().replaceWhole(QStringLiteral("typed"));
    });
    fs::current_path(before);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, QStringLiteral("the real note"));
    EXPECT_EQ(support::readFile(note), "typed");
    EXPECT_TRUE(fs::is_empty(started.path())) << "the note went to the folder the program was started from";
    const auto told = sheets->titled(QStringLiteral("The note is kept at its usual place."));
    ASSERT_EQ(told.size(), 1u) << "the window says nothing of the path passed over";
    EXPECT_TRUE(told[0].informativeText.contains(QStringLiteral("42")))
        << told[0].informativeText.toStdString();
    EXPECT_TRUE(told[0].informativeText.contains(QString::fromStdString(note.string())));
}

}  // namespace
