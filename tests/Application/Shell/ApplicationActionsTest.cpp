/*
 * Checks the delegate's application-level actions: copying the whole note, the three view toggles,
 * streaming to a previewer, sending text to Drafts, exporting to a file, the image and audio
 * choosers, screen capture, startup without a file, and the about and preferences windows. The
 * fixture installs a RecordingWorkspace, which records each URL instead of opening it, and an
 * AnsweringPanels presenter, whose answer call completes the panel last shown. TearDown restores
 * the previous presenter and clears the shared workspace. The three view settings are removed
 * before and after each test, so every toggle starts from its default.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrlQuery>
#include <vector>

#include "Application/Commands/CommandHistory.h"
#include "Application/Shell/AboutWindowController.h"
#include "Application/Shell/CommandCatalogue.h"
#include "Application/Shell/PrefsWindowController.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/Workspace.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/SchemeHandler.h"
#include "tests/support/TempDir.h"

namespace shelltest {
namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// Records each URL and reports success, so tests can check what would have opened without starting
// any program.
class RecordingWorkspace : public platform::Workspace {
public:
    bool openURL(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// A capture the test ends.
class CaptureCommand : public ScriptedCommand {
public:
    CaptureCommand() { completesAtOnce = false; }
};

// The tests here drive actions by selector through delegate->perform and inspect the editor, the
// pasteboard, sounds, alerts and these two recorders.
class ApplicationActions : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        clearSettings();
        platform::Workspace::setShared(&workspace);
        // setCurrent returns the presenter it replaces, which TearDown puts back.
        previousPanels = platform::FilePanelPresenter::setCurrent(panels);
        editor.setText(QStringLiteral("first line\nsecond line"));
    }
    void TearDown() override {
        // Undone in reverse order of SetUp, with settings cleared before the base fixture's own
        // teardown.
        platform::FilePanelPresenter::setCurrent(previousPanels);
        platform::Workspace::setShared(nullptr);
        clearSettings();
        ShellFixture::TearDown();
    }
    // Removing the keys makes each read fall back to its default, which the toggle tests treat as
    // false.
    static void clearSettings() {
        for (const char* key : {"doesNotWrapLines", "showsLineNumbers", "showsInvisibleCharacters"}) {
            defaults().removeObject(key);
        }
    }

    RecordingWorkspace workspace;
    // Held by shared pointer because the presenter is installed as shared; the test keeps a handle
    // to answer and inspect panels.
    std::shared_ptr<AnsweringPanels> panels = std::make_shared<AnsweringPanels>();
    std::shared_ptr<platform::FilePanelPresenter> previousPanels;
};

TEST_F(ApplicationActions, CopyAllCopiesTheWholeNoteWhateverIsSelected) {
    // The selection covers only "first", yet the whole text is copied. No sound plays on success.
    editor.select(0, 5);
    ASSERT_TRUE(delegate->perform("copyAll:"));
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("first line\nsecond line"));
    EXPECT_TRUE(platform.sounds->played.empty());
}

TEST_F(ApplicationActions, EachToggleFlipsItsSettingAndBringsTheEditorInStep) {
    ASSERT_TRUE(editor.wrapsText());

    ASSERT_TRUE(delegate->perform("toggleWrapLines:"));
    EXPECT_TRUE(defaults().boolForKey("doesNotWrapLines"));
    EXPECT_FALSE(editor.wrapsText());
    // The menu check mark shows wrapping, the opposite of the doesNotWrapLines setting.
    EXPECT_EQ(delegate->validateMenuItem("toggleWrapLines:").checked, false);

    ASSERT_TRUE(delegate->perform("toggleLineNumbers:"));
    EXPECT_TRUE(defaults().boolForKey("showsLineNumbers"));
    EXPECT_TRUE(editor.showsLineNumbers);

    ASSERT_TRUE(delegate->perform("toggleInvisibleCharacters:"));
    EXPECT_TRUE(defaults().boolForKey("showsInvisibleCharacters"));
    // Showing invisible characters asks the editor for one redisplay and leaves the line-number
    // ruler alone.
    EXPECT_EQ(editor.invisibleCharacterRedisplays, 1);
    EXPECT_TRUE(editor.showsLineNumbers) << "the ruler follows its own setting, not the invisible characters";

    // A second time puts everything back as it was.
    delegate->perform("toggleWrapLines:");
    delegate->perform("toggleLineNumbers:");
    delegate->perform("toggleInvisibleCharacters:");
    EXPECT_FALSE(defaults().boolForKey("doesNotWrapLines"));
    EXPECT_TRUE(editor.wrapsText());
    EXPECT_FALSE(defaults().boolForKey("showsLineNumbers"));
    EXPECT_FALSE(editor.showsLineNumbers);
    EXPECT_FALSE(defaults().boolForKey("showsInvisibleCharacters"));
}

TEST_F(ApplicationActions, WithoutAnEditorTheTogglesOnlyChangeTheirSettings) {
    // With no editor the actions still succeed and the settings still flip, but the editor keeps
    // wrapping and hides line numbers.
    hasEditor = false;
    for (const char* selector : {"toggleWrapLines:", "toggleLineNumbers:", "toggleInvisibleCharacters:"}) {
        ASSERT_TRUE(delegate->perform(selector)) << selector;
    }
    EXPECT_TRUE(defaults().boolForKey("doesNotWrapLines"));
    EXPECT_TRUE(defaults().boolForKey("showsLineNumbers"));
    EXPECT_TRUE(defaults().boolForKey("showsInvisibleCharacters"));
    EXPECT_TRUE(editor.wrapsText());
    EXPECT_FALSE(editor.showsLineNumbers);
}

TEST_F(ApplicationActions, StreamingOpensThePreviewerOnceAndASecondChoiceOnlyTurnsItOff) {
    // The previewer scheme is handled only while this object lives, for the length of the test.
    const support::SchemeHandler previewer("x-marked");
    ASSERT_TRUE(delegate->perform("StreamToMarked:"));
    EXPECT_TRUE(delegate->previewerStream().isStreamingToMarked());
    ASSERT_EQ(workspace.opened.size(), 1u);
    // One URL carries the app's identifier as x-success; the editor starts one stream.
    EXPECT_EQ(workspace.opened[0].toString(),
              QStringLiteral("x-marked://stream/?x-success=org.scrivloom.Scrivloom"));
    EXPECT_EQ(editor.streams, 1);

    // A second choice turns streaming off, opens nothing and starts no second stream.
    ASSERT_TRUE(delegate->perform("StreamToMarked:"));
    EXPECT_FALSE(delegate->previewerStream().isStreamingToMarked());
    EXPECT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(editor.streams, 1);
    EXPECT_TRUE(scrivloom::commandHistory().empty()) << "the catalogue row's command object never runs";
}

// The palette row reads the counter of the command the streaming action
// never runs: the count stays wherever it was, however often streaming is
// turned on and off.
TEST_F(ApplicationActions, StreamingLeavesTheRunCountOfItsPaletteRowAlone) {
    // Rebuilds the catalogue on each call; an empty CommandItem comes back when no row has that
    // selector.
    const auto streamRow = [] {
        for (const scrivloom::CommandItem& item : scrivloom::allCommandItems()) {
            if (item.selector == "StreamToMarked:") {
                return item;
            }
        }
        return scrivloom::CommandItem{};
    };
    const support::SchemeHandler previewer("x-marked");
    // Tried from 0 and from 3: each on and off pair leaves the stored counter and the row's count
    // exactly where they were.
    for (const int stored : {0, 3}) {
        defaults().setInteger(stored, "command_run_Stream to Marked");
        ASSERT_EQ(streamRow().name, QStringLiteral("Stream to Marked.app"));
        EXPECT_EQ(streamRow().runCount, stored);
        ASSERT_TRUE(delegate->perform("StreamToMarked:"));
        ASSERT_TRUE(delegate->perform("StreamToMarked:"));
        EXPECT_EQ(defaults().integerForKey("command_run_Stream to Marked"), stored);
        EXPECT_EQ(streamRow().runCount, stored);
    }
    defaults().removeObject("command_run_Stream to Marked");
}

TEST_F(ApplicationActions, DraftsGetsTheInputTextWithEveryCharacterKept) {
    const support::SchemeHandler drafts("drafts");
    // Each of &, =, +, #, %, a non-ASCII letter and a newline would break or change a query if
    // sent unescaped.
    const QString text = QStringLiteral("a&b=c+d #e 50% ü\nnext");
    editor.setText(QStringLiteral("before ") + text + QStringLiteral(" after"));
    // Selects from offset 7, just past "before ", for exactly the text's length.
    editor.select(7, text.size());

    ASSERT_TRUE(delegate->perform("ExportToDrafts:"));

    ASSERT_EQ(workspace.opened.size(), 1u);
    const QUrl& url = workspace.opened[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("drafts"));
    EXPECT_EQ(url.host(), QStringLiteral("x-callback-url"));
    EXPECT_EQ(url.path(), QStringLiteral("/create"));
    const QUrlQuery query(url);
    ASSERT_EQ(query.queryItems().size(), 1);
    // A single "text" item whose fully decoded value equals the selection, character for
    // character.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
    // Sending to Drafts records no command run and plays no sound.
    EXPECT_TRUE(scrivloom::commandHistory().empty());
    EXPECT_TRUE(platform.sounds->played.empty());
}

TEST_F(ApplicationActions, ExportWritesTheNoteAsItWasWhenThePanelOpened) {
    support::TempDir folder;
    const QString file = QString::fromStdString((folder / "note.md").string());

    // The text to save is taken when the panel opens; the edit made before answering must not
    // reach the file.
    ASSERT_TRUE(delegate->perform("exportText:"));
    ASSERT_EQ(panels->shown.size(), 1u);
    EXPECT_TRUE(panels->shown[0].save);
    EXPECT_EQ(panels->shown[0].savePanel.allowedFileTypes, (QStringList{"txt", "md"}));
    EXPECT_EQ(panels->shown[0].window, editor.hostWindow());

    editor.setText(QStringLiteral("typed while the panel was open"));
    panels->answer(file);

    EXPECT_EQ(support::readFile(folder / "note.md"), "first line\nsecond line");
}

// The panel opens where a person keeps documents, with a name to keep or
// change, not in whatever folder the program was started from.
TEST_F(ApplicationActions, ExportOffersNoteTxtInTheDocumentsFolderOrElseTheHomeFolder) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    // With no documents folder the panel opens in the home folder; once the folder exists it is
    // used. The folder is removed again at the end.
    QDir(documents).removeRecursively();
    ASSERT_TRUE(delegate->perform("exportText:"));
    ASSERT_EQ(panels->shown.size(), 1u);
    EXPECT_EQ(panels->shown[0].savePanel.fileName, QStringLiteral("Note.txt"));
    EXPECT_EQ(panels->shown[0].savePanel.directory, QDir::homePath()) << "no documents folder yet";
    panels->answer(std::nullopt);

    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(delegate->perform("exportText:"));
    ASSERT_EQ(panels->shown.size(), 2u);
    EXPECT_EQ(panels->shown[1].savePanel.directory, documents);
    EXPECT_EQ(panels->shown[1].savePanel.fileName, QStringLiteral("Note.txt"));
    panels->answer(std::nullopt);
    QDir(documents).removeRecursively();
}

TEST_F(ApplicationActions, ACancelledExportOrOneWithoutAWindowWritesNothing) {
    support::TempDir folder;
    // Cancelling writes nothing into the folder.
    delegate->perform("exportText:");
    panels->answer(std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    // With the editor out of a window no panel is shown, so the count stays at the one shown
    // earlier.
    editor.inWindow = false;
    delegate->perform("exportText:");
    EXPECT_EQ(panels->shown.size(), 1u) << "no window, no panel";
}

TEST_F(ApplicationActions, OpenPanelsHandTheChosenFileToRecognitionOrTranscription) {
    struct Case {
        const char* selector;
        const char* message;
        bool image;
    };
    // Both selectors share one script; only the panel message and the receiving list differ.
    for (const Case& c : {Case{"openImageFile:", "Choose Image File", true},
                          Case{"openAudioFile:", "Choose Audio File", false}}) {
        SCOPED_TRACE(c.selector);
        // Records from the previous pass are cleared so that each pass counts only its own.
        editor.recognized.clear();
        editor.transcribed.clear();
        panels->shown.clear();

        ASSERT_TRUE(delegate->perform(c.selector));
        ASSERT_EQ(panels->shown.size(), 1u);
        EXPECT_FALSE(panels->shown[0].save);
        EXPECT_EQ(panels->shown[0].openPanel.message, QString::fromUtf8(c.message));
        EXPECT_EQ(panels->shown[0].openPanel.prompt, QStringLiteral("Choose"));
        panels->answer(QStringLiteral("/tmp/some file.bin"));

        const auto& handed = c.image ? editor.recognized : editor.transcribed;
        const auto& other = c.image ? editor.transcribed : editor.recognized;
        ASSERT_EQ(handed.size(), 1u);
        // The chosen path reaches the editor as a local-file URL, spaces included.
        EXPECT_EQ(handed[0], QUrl::fromLocalFile(QStringLiteral("/tmp/some file.bin")));
        EXPECT_TRUE(other.empty());

        delegate->perform(c.selector);
        panels->answer(std::nullopt);
        EXPECT_EQ(handed.size(), 1u) << "a cancelled panel hands nothing on";
    }
}

// The audio chooser offers the recordings transcription takes first, and
// still lets any file be chosen; the image chooser shows every file.
TEST_F(ApplicationActions, TheAudioChooserOffersRecordingsFirstAndThenEveryFile) {
    ASSERT_TRUE(delegate->perform("openAudioFile:"));
    ASSERT_EQ(panels->shown.size(), 1u);
    const QStringList filters = panels->shown[0].openPanel.nameFilters;
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Audio and Video Files (*.")));
    // Spaces around each pattern make it match a whole entry inside the filter list rather than
    // part of a longer one.
    for (const char* pattern : {" *.mp3 ", " *.wav ", " *.flac ", " *.ogg ", " *.m4a "}) {
        EXPECT_TRUE(filters[0].contains(QString::fromLatin1(pattern))) << pattern;
    }
    EXPECT_FALSE(filters[0].contains(QStringLiteral("*.txt")));
    // The second filter lets any file be chosen.
    EXPECT_EQ(filters[1], QStringLiteral("All Files (*)"));
    panels->answer(std::nullopt);

    ASSERT_TRUE(delegate->perform("openImageFile:"));
    // The image chooser sets no name filters.
    EXPECT_TRUE(panels->shown.back().openPanel.nameFilters.isEmpty());
    panels->answer(std::nullopt);
}

TEST_F(ApplicationActions, WithoutCaptureAccessEveryRequestExplainsAndCapturesNothing) {
    int requests = 0;
    int made = 0;
    scrivloom::ScreenCaptureAccess access;
    // preflight says no access, so each attempt shows the alert. The alert is answered with its
    // first button, so request is called and one URL opens each time.
    access.preflight = [] { return false; };
    access.request = [&requests] { ++requests; };
    access.makeCapture = [&made] {
        ++made;
        return std::make_shared<CaptureCommand>();
    };
    delegate->screenCapture().setAccess(access);

    delegate->perform("OCRScreen:");
    delegate->perform("OCRScreen:");

    ASSERT_EQ(platform.alerts->shown.size(), 2u);
    const platform::Alert& alert = platform.alerts->shown[0].alert;
    EXPECT_EQ(alert.messageText, QStringLiteral("Screen Recording Permission Required"));
    // This desktop asks no permission: what is missing is a capture program.
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("To capture text from the screen, Scrivloom runs one of these programs: maim, "
                             "scrot, gnome-screenshot, spectacle or import. None of them was found.\n\n"
                             "Install one of them and try again."));
    EXPECT_EQ(alert.buttons, (QStringList{"View Instructions...", "Cancel"}));
    EXPECT_EQ(requests, 2) << "the first button asks for access each time";
    EXPECT_EQ(workspace.opened.size(), 2u);
    // makeCapture is never called, so no capture starts.
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(delegate->screenCapture().isCapturingScreen());
}

TEST_F(ApplicationActions, WithoutACaptureProvidedTheScreenCannotBeCaptured) {
    // With no access set, a capture attempt shows one alert and starts nothing.
    delegate->perform("OCRScreen:");
    EXPECT_EQ(platform.alerts->shown.size(), 1u);
    EXPECT_FALSE(delegate->screenCapture().isCapturingScreen());
}

TEST_F(ApplicationActions, OneCaptureAtATimeAndAFailedOneShowsTheWindowAgain) {
    std::vector<std::shared_ptr<CaptureCommand>> made;
    scrivloom::ScreenCaptureAccess access;
    // Access is granted, and every capture made is kept so the test can end it.
    access.preflight = [] { return true; };
    access.makeCapture = [&made] {
        made.push_back(std::make_shared<CaptureCommand>());
        return made.back();
    };
    delegate->screenCapture().setAccess(access);
    editor.hostWindow()->show();

    delegate->perform("OCRScreen:");
    EXPECT_TRUE(delegate->screenCapture().isCapturingScreen());
    EXPECT_FALSE(editor.hostWindow()->isVisible()) << "the window is out of the way of the capture";
    // A second request while capturing makes no new capture and shows no alert.
    delegate->perform("OCRScreen:");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(delegate->runner().lastCommand(), made[0]);
    EXPECT_TRUE(platform.alerts->shown.empty());

    // Ending the capture with no text and failure clears the capturing state and shows the window
    // again, without an alert.
    made[0]->finish(std::nullopt, false);
    EXPECT_FALSE(delegate->screenCapture().isCapturingScreen());
    EXPECT_TRUE(editor.hostWindow()->isVisible());
    EXPECT_TRUE(platform.alerts->shown.empty()) << "a failed capture stays quiet";
}

TEST_F(ApplicationActions, StartingWithoutAFileShowsTheMainWindowAndMakesNoDocument) {
    // Starting without a file makes no document but shows the main window.
    EXPECT_FALSE(delegate->applicationOpenUntitledFile());
    EXPECT_TRUE(editor.hostWindow()->isVisible());
}

TEST_F(ApplicationActions, ThePreferencesAndAboutWindowsAreMadeOnceAndLoadWhenFirstShown) {
    // The about controller exists from the start, but its window loads only when first shown.
    EXPECT_FALSE(delegate->windows().aboutWindowController().isWindowLoaded())
        << "made with the delegate, not yet loaded";
    ASSERT_TRUE(delegate->perform("about:"));
    EXPECT_TRUE(delegate->windows().aboutWindowController().isWindowLoaded());
    EXPECT_TRUE(delegate->windows().aboutWindowController().isVisible());

    ASSERT_TRUE(delegate->perform("showPreferencesWindow:"));
    scrivloom::PrefsWindowController* first = &delegate->windows().prefsWindowController();
    EXPECT_TRUE(first->isVisible());
    first->close();
    delegate->perform("showPreferencesWindow:");
    // After closing, the preferences action shows the same controller again rather than making a
    // new one.
    EXPECT_EQ(&delegate->windows().prefsWindowController(), first);
    EXPECT_TRUE(first->isVisible());
}

}  // namespace
}  // namespace shelltest
