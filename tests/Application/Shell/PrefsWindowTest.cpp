/*
 * Tests the settings window controller against process-wide defaults, keychain, workspace, alert
 * presenter, hot-key binder and dispatch clock. Each of these is swapped in SetUp or inside a test
 * and put back afterwards. The tests cover how each control shows its stored value and writes
 * changes back, hot-key recording and refusal, the language pop-ups, and storing and removing the
 * AI key with or without a keyring and while the keychain stalls. They also cover window placement
 * across panes and openings, Escape handling, and the title the window manager sees, read from a
 * child process on a private X server.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>

#include "Application/AI/ParleyKey.h"
#include "Application/Commands/Settings.h"
#include "Application/Shell/AppIconButton.h"
#include "Application/Shell/Docker.h"
#include "Application/Shell/PrefsWindowController.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/HotKeyBinder.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Shell/ShellTestDoubles.h"
#include "tests/Application/Shell/WaitingKeychain.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::PrefsWindowController;
using shelltest::RecordingAlerts;

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// Every setting the tests touch is removed before and after each test, so no test sees a value
// left by another.
const char* const kSettings[] = {
    "showOnActivate", "hideOnDeactivate", "disableSoundEffects", "defaultAction",           "color",
    "appIconIndex",   "ocrLanguage",      "audioLanguage",       "offerThirdPartyServices", "parleyHost",
    "kShowShortcut",  "kTakeScreenshot",  "kTransformClipboard", "userSyncEnabled",         "syncFolderPath"};

// Records each URL it is asked to open instead of opening it, and reports success.
class OpenedPages : public platform::Workspace {
public:
    bool openURL(const QUrl& url) override {
        opened.push_back(url.toString());
        return true;
    }
    std::vector<QString> opened;
};

class PrefsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key : kSettings) {
            defaults().removeObject(key);
        }
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        // The previous keychain and alert presenter are saved before they are replaced, so
        // TearDown can put them back.
        previousKeychain = platform::Keychain::standard();
        platform::Keychain::setStandard(
            std::make_shared<platform::FileKeychain>(keychainDir / "Keychain.plist"));
        // The shared workspace points at a member of the fixture, so TearDown must clear it before
        // the fixture goes away.
        platform::Workspace::setShared(&pages);
        // Without a Secret Service the key is stored only after a yes.
        alerts->answer = kStoreInFile;
        previousAlerts = platform::AlertPresenter::setCurrent(alerts);
    }
    void TearDown() override {
        // The window is destroyed first, while the test's services are still installed. The
        // services are then put back in the reverse order, and the window icon is cleared because
        // a test changes it.
        prefs.reset();
        platform::AlertPresenter::setCurrent(previousAlerts);
        platform::Workspace::setShared(nullptr);
        platform::Keychain::setStandard(previousKeychain);
        platform::Bundle::setResourceDirectory(QString());
        QApplication::setWindowIcon(QIcon());
        for (const char* key : kSettings) {
            defaults().removeObject(key);
        }
    }

    // Opens the window with `recognition` and `transcription` as the installed
    // languages, and waits for both pop-ups to be filled (a stored language
    // that is not installed adds an entry of its own).
    PrefsWindowController& open(std::vector<std::string> recognition = {"en-US"},
                                std::vector<std::string> transcription = {"en-US"}) {
        // Each source function returns its own copy of the list it captured.
        prefs = std::make_unique<PrefsWindowController>(scrivloom::LanguageSources{
            [recognition] { return recognition; }, [transcription] { return transcription; }});
        prefs->showWindow();
        const std::size_t ocrCount = scrivloom::namedLanguages(recognition).size();
        const std::size_t audioCount = scrivloom::namedLanguages(transcription).size();
        // The pop-ups count as filled once each holds at least the named languages. "At least"
        // because a stored language that is not installed adds one more entry.
        const auto filled = [this, ocrCount, audioCount] {
            return static_cast<std::size_t>(prefs->languageCodes.size()) >= ocrCount &&
                   static_cast<std::size_t>(prefs->audioLanguageCodes.size()) >= audioCount;
        };
        platform::MainLoop::runUntil(filled);
        return *prefs;
    }

    // Runs the main loop until the key's status line reads `text`.
    bool waitForKeyStatus(const QString& text) {
        // Waits up to 10 seconds. The expectation reports a wrong status, and the return value
        // lets callers stop the test with ASSERT_TRUE.
        platform::MainLoop::runUntil([&] { return prefs->parleyKeyStatus->text() == text; }, 10);
        EXPECT_EQ(prefs->parleyKeyStatus->text(), text);
        return prefs->parleyKeyStatus->text() == text;
    }

    // The label lies wholly within the window and has room for all its text.
    void expectWhollyShown(const QLabel* label) {
        // Posted events, such as pending layout requests, are delivered first so the geometry read
        // below is current.
        QCoreApplication::sendPostedEvents();
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(prefs->rect().contains(QRect(label->mapTo(prefs.get(), QPoint(0, 0)), label->size())));
        const QRect room = label->contentsRect();
        // The text is measured within the label's content width with no limit on height, wrapping
        // when the label wraps. Both the width and the height it needs must fit the label's
        // contents.
        const QRect needed =
            label->fontMetrics().boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX),
                                              label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
        EXPECT_LE(needed.width(), room.width());
        EXPECT_LE(needed.height(), room.height());
    }

    template <typename Widget>
    Widget* control(const char* name) {
        // Controls are found by object name. A missing one is reported here, and callers still
        // check for null before using it.
        auto* widget = prefs->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The status line of a key stored in the test's keychain file.
    QString storedInFile() const {
        return QStringLiteral("A key is stored in the file \"%1\", not encrypted.")
            .arg(QString::fromStdString((keychainDir / "Keychain.plist").string()));
    }

    // Indexes of the two answers of the question about an unencrypted file, as the order of its
    // buttons below confirms.
    static constexpr int kDontStore = 0;
    static constexpr int kStoreInFile = 1;

    std::unique_ptr<PrefsWindowController> prefs;
    support::TempDir keychainDir;
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    std::shared_ptr<platform::AlertPresenter> previousAlerts;
    std::shared_ptr<platform::Keychain> previousKeychain;
    OpenedPages pages;
};

TEST_F(PrefsWindowTest, EachCheckBoxWritesItsSettingAndShowsTheStoredValue) {
    // One box starts checked, so both directions of the toggle are exercised.
    defaults().setBool(true, "hideOnDeactivate");
    open();
    for (const char* key : {"showOnActivate", "hideOnDeactivate", "disableSoundEffects",
                            "offerThirdPartyServices", "userSyncEnabled"}) {
        SCOPED_TRACE(key);
        QCheckBox* box = control<QCheckBox>(key);
        ASSERT_NE(box, nullptr);
        const bool before = defaults().boolForKey(key);
        EXPECT_EQ(box->isChecked(), before);
        // Each click must flip the stored value.
        box->click();
        EXPECT_EQ(defaults().boolForKey(key), !before);
    }
}

// Other programs' services are gathered once, as Scrivloom starts: turned
// on, the setting would seem to do nothing, unless it says beside itself
// that the palette lists them from the next start.
TEST_F(PrefsWindowTest, TheServicesSettingSaysBesideItThatTheyAreListedFromTheNextStart) {
    open();
    prefs->showAdvanced();
    QCheckBox* box = control<QCheckBox>("offerThirdPartyServices");
    ASSERT_NE(box, nullptr);
    const QLabel* note = nullptr;
    // The note is found by its wording among the labels beside the check box.
    for (const QLabel* label : box->parentWidget()->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("next start"))) {
            note = label;
        }
    }
    ASSERT_NE(note, nullptr) << "nothing says that a change is seen only after a restart";
    EXPECT_TRUE(note->isVisible());
    // Right under the check box.
    const QRect boxArea(box->mapTo(prefs.get(), QPoint(0, 0)), box->size());
    const QRect noteArea(note->mapTo(prefs.get(), QPoint(0, 0)), note->size());
    // The note must start below the box, within one box height of it, and not to its left.
    EXPECT_GT(noteArea.top(), boxArea.bottom());
    EXPECT_LT(noteArea.top() - boxArea.bottom(), box->height());
    EXPECT_GE(noteArea.left(), boxArea.left());
    expectWhollyShown(note);
}

TEST_F(PrefsWindowTest, PopUpsStoreTheValueOfTheChosenItemNotItsTitle) {
    defaults().setString("light", "color");
    open();
    QComboBox* action = control<QComboBox>("defaultAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->currentIndex(), 0);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand to act as the click.
    action->setCurrentIndex(2);
    emit action->activated(2);
    EXPECT_EQ(defaults().integerForKey("defaultAction"), 2);

    QComboBox* color = control<QComboBox>("color");
    ASSERT_NE(color, nullptr);
    // The stored "light" maps to item 1. Choosing item 0 stores the value "system" rather than the
    // item's title.
    EXPECT_EQ(color->currentIndex(), 1) << "the stored appearance is shown";
    emit color->activated(0);
    EXPECT_EQ(defaults().stringForKey("color"), "system");
}

// A stored value that no item stands for is shown as it acts: a result
// action outside the four applies nothing, so no item is chosen; an
// appearance other than the two words keeps the system's. Opening the window
// writes neither back.
TEST_F(PrefsWindowTest, PopUpsShowAStoredValueOutsideTheirItemsAsItActs) {
    struct Case {
        std::int64_t action;
        int actionShown;
        const char* color;
        int colorShown;
    };
    for (const Case& c :
         {Case{7, -1, "Dark", 0}, Case{-1, -1, "sepia", 0}, Case{4, -1, "", 0}, Case{3, 3, "dark", 2}}) {
        SCOPED_TRACE(c.action);
        defaults().setInteger(c.action, "defaultAction");
        defaults().setString(c.color, "color");
        open();
        QComboBox* action = control<QComboBox>("defaultAction");
        QComboBox* color = control<QComboBox>("color");
        ASSERT_NE(action, nullptr);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(action->currentIndex(), c.actionShown);
        EXPECT_EQ(color->currentIndex(), c.colorShown);
        // The stored values are read back unchanged after the window has shown them.
        EXPECT_EQ(defaults().integerForKey("defaultAction"), c.action);
        EXPECT_EQ(defaults().stringForKey("color"), c.color);
    }
}

TEST_F(PrefsWindowTest, ARecorderStoresOneKeyCombinationAndClearRemovesIt) {
    platform::StoredShortcut::write(QKeyCombination(Qt::ControlModifier, Qt::Key_F2), "kTakeScreenshot");
    open();
    EXPECT_EQ(prefs->screenshotShortcutKeyView->keySequence(), QKeySequence(QStringLiteral("Ctrl+F2")));

    // Of a two-chord sequence only the first chord is kept, both in the settings and in the field.
    prefs->showShortcutKeyView->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+K, Ctrl+L")));
    emit prefs->showShortcutKeyView->editingFinished();
    EXPECT_EQ(defaults().stringForKey("kShowShortcut"), "Ctrl+Alt+K");
    EXPECT_EQ(prefs->showShortcutKeyView->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));

    prefs->clipboardShortcutKeyView->setKeySequence(QKeySequence(QStringLiteral("Meta+V")));
    emit prefs->clipboardShortcutKeyView->editingFinished();
    EXPECT_EQ(defaults().stringForKey("kTransformClipboard"), "Meta+V");

    // The clear button is named after its setting. It removes the setting entirely rather than
    // storing an empty value.
    control<QToolButton>("kTakeScreenshotClear")->click();
    EXPECT_FALSE(defaults().objectForKey("kTakeScreenshot").has_value());
    EXPECT_TRUE(prefs->screenshotShortcutKeyView->keySequence().isEmpty());
}

TEST_F(PrefsWindowTest, APlainKeyIsRefusedAndTheStoredHotKeyKept) {
    platform::StoredShortcut::write(QKeyCombination(Qt::ControlModifier, Qt::Key_F2), "kShowShortcut");
    open();
    // Shift+A has no modifier besides Shift, so it is refused. The stored combination comes back
    // into the field and the problem line is shown.
    prefs->showShortcutKeyView->setKeySequence(QKeySequence(QStringLiteral("Shift+A")));
    emit prefs->showShortcutKeyView->editingFinished();

    EXPECT_EQ(defaults().stringForKey("kShowShortcut"), "Ctrl+F2");
    EXPECT_EQ(prefs->showShortcutKeyView->keySequence(), QKeySequence(QStringLiteral("Ctrl+F2")));
    EXPECT_FALSE(prefs->hotKeyProblem->isHidden());

    // Alt+A is taken, and the problem line is hidden again.
    prefs->showShortcutKeyView->setKeySequence(QKeySequence(QStringLiteral("Alt+A")));
    emit prefs->showShortcutKeyView->editingFinished();
    EXPECT_EQ(defaults().stringForKey("kShowShortcut"), "Alt+A");
    EXPECT_TRUE(prefs->hotKeyProblem->isHidden());
}

// The recorder empties itself at the first key it sees; a lone Ctrl (or a key
// that a grab took away) ends the recording a second later with nothing typed.
TEST_F(PrefsWindowTest, ARecordingThatEndsEmptyKeepsTheStoredHotKey) {
    platform::StoredShortcut::write(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K),
                                    "kShowShortcut");
    open();
    QKeySequenceEdit* recorder = prefs->showShortcutKeyView;
    bool finished = false;
    QObject::connect(recorder, &QKeySequenceEdit::editingFinished, recorder,
                     [&finished] { finished = true; });

    // A lone Ctrl is pressed and released, so the recorder has nothing but a modifier when it
    // ends.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(recorder, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(recorder, &release);
    const QDeadlineTimer deadline(30000);
    // Events are processed for up to 30 seconds while waiting for the recording to end by itself.
    while (!finished && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    ASSERT_TRUE(finished);
    EXPECT_EQ(platform::StoredShortcut::read("kShowShortcut"),
              QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K));
    EXPECT_EQ(recorder->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));
}

TEST_F(PrefsWindowTest, TheSyncFolderIsChosenInAFolderPanelAndShown) {
    const auto panels = std::make_shared<shelltest::AnsweringPanels>();
    // The panel presenter records each panel it is asked for, and answer() plays the user's
    // choice, or a cancel when given no folder.
    const auto previousPanels = platform::FilePanelPresenter::setCurrent(panels);
    open();
    prefs->showAdvanced();
    QLabel* shown = control<QLabel>("syncFolderPath");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("None chosen"));

    control<QPushButton>("chooseSyncFolder")->click();
    ASSERT_EQ(panels->shown.size(), 1u);
    EXPECT_TRUE(panels->shown[0].openPanel.choosesFolders);
    EXPECT_EQ(panels->shown[0].window, prefs.get());
    // The test's temporary folder serves as a real folder to choose.
    const QString folder = QString::fromStdString(keychainDir.path().string());
    panels->answer(folder);
    EXPECT_EQ(defaults().stringForKey("syncFolderPath"), folder.toStdString());
    EXPECT_EQ(shown->text(), folder);

    control<QPushButton>("chooseSyncFolder")->click();
    panels->answer(std::nullopt);
    EXPECT_EQ(defaults().stringForKey("syncFolderPath"), folder.toStdString()) << "cancelling keeps it";
    platform::FilePanelPresenter::setCurrent(previousPanels);
}

TEST_F(PrefsWindowTest, WhereHotKeysCannotWorkTheWindowSaysWhyOnce) {
    // A binder that refuses every combination and gives a reason, as a desktop without global hot
    // keys would.
    class NoHotKeys : public platform::HotKeyBinder {
    public:
        bool isAvailable() const override { return false; }
        QString unavailableReason() const override { return QStringLiteral("not on this desktop"); }
        BindResult bind(QKeyCombination, std::function<void()>) override { return BindResult::Unavailable; }
        void unbind(QKeyCombination) override {}
    };
    const auto previous = platform::HotKeyBinder::setShared(std::make_shared<NoHotKeys>());
    open();
    int notices = 0;
    for (QLabel* label : prefs->findChildren<QLabel*>()) {
        notices += label->text().contains(QStringLiteral("not on this desktop")) ? 1 : 0;
    }
    // The reason appears once in the window, not once beside each recorder.
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(prefs->hotKeyNotice->isHidden());
    platform::HotKeyBinder::setShared(previous);
}

TEST_F(PrefsWindowTest, TheStoredIconIsMarkedAndChoosingAnotherStoresAndShowsIt) {
    defaults().setInteger(4, "appIconIndex");
    open();
    const auto buttons = prefs->iconButtons();
    ASSERT_EQ(buttons.size(), 12u);
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        EXPECT_EQ(buttons[index]->iconNumber(), static_cast<int>(index) + 1);
        // The stored index 4 marks the fourth button, because the buttons are numbered from 1.
        EXPECT_EQ(buttons[index]->selected, index == 3) << index;
    }

    buttons[8]->click();

    // Clicking the ninth button stores 9, and the application icon becomes that icon, compared as
    // 32-pixel images.
    EXPECT_EQ(defaults().integerForKey("appIconIndex"), 9);
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        EXPECT_EQ(buttons[index]->selected, index == 8) << index;
    }
    EXPECT_EQ(QApplication::windowIcon().pixmap(32).toImage(),
              scrivloom::Docker::iconImage(9).pixmap(32).toImage());
}

TEST_F(PrefsWindowTest, LanguagePopUpsListNamedLanguagesByNameAndStoreTheirTags) {
    // Four tags installed for recognition, one of which has no name, and two installed for
    // transcription.
    open({"fr-FR", "de-DE", "en-US", "qq-QQ"}, {"es-ES", "en-GB"});

    EXPECT_EQ(prefs->languageCodes, (QStringList{"en-US", "fr-FR", "de-DE"}))
        << "sorted by name (English, French, German); a tag without a name is left out";
    EXPECT_EQ(prefs->ocrLanguagePopupButton->currentText(), QStringLiteral("English (United States)"))
        << "\"en-US\" when nothing is stored";
    EXPECT_EQ(prefs->audioLanguageCodes, (QStringList{"en-GB", "es-ES"}));
    EXPECT_EQ(prefs->audioLanguagePopupButton->currentIndex(), 0) << "en-US is not listed: the first item";
    EXPECT_FALSE(defaults().objectForKey("audioLanguage").has_value()) << "showing stores nothing";

    // Index 2 is German in the sorted list, so its tag de-DE is what gets stored.
    prefs->ocrLanguagePopupButton->setCurrentIndex(2);
    emit prefs->ocrLanguagePopupButton->activated(2);
    EXPECT_EQ(defaults().stringForKey("ocrLanguage"), "de-DE");
    prefs->audioLanguagePopupButton->setCurrentIndex(1);
    emit prefs->audioLanguagePopupButton->activated(1);
    EXPECT_EQ(defaults().stringForKey("audioLanguage"), "es-ES");
}

TEST_F(PrefsWindowTest, AStoredLanguageIsSelectedWhenTheWindowOpensEvenWhenItIsNotInstalled) {
    const struct {
        const char* stored;
        std::vector<std::string> installed;
        QString shown;
    } cases[] = {
        {"fr-FR", {"fr-FR", "de-DE", "en-US"}, QStringLiteral("French (France)")},
        // Recognition asks for what is stored; the pop-up must not show another language.
        {"de-DE", {}, QStringLiteral("German (Germany) (not installed)")},
        {"de-DE", {"en-US"}, QStringLiteral("German (Germany) (not installed)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        defaults().setString(c.stored, "ocrLanguage");
        open(c.installed);
        EXPECT_EQ(prefs->ocrLanguagePopupButton->currentText(), c.shown);
        EXPECT_EQ(prefs->languageCodes.value(prefs->ocrLanguagePopupButton->currentIndex()),
                  QString::fromLatin1(c.stored));
        // The pop-up holds exactly one item per code, so an item's index finds its tag in
        // languageCodes, the extra "not installed" entry included.
        EXPECT_EQ(prefs->ocrLanguagePopupButton->count(), prefs->languageCodes.size());
    }

    // Another pick is stored as usual.
    const int english = static_cast<int>(prefs->languageCodes.indexOf(QStringLiteral("en-US")));
    ASSERT_GE(english, 0);
    prefs->ocrLanguagePopupButton->setCurrentIndex(english);
    emit prefs->ocrLanguagePopupButton->activated(english);
    EXPECT_EQ(defaults().stringForKey("ocrLanguage"), "en-US");
}

TEST_F(PrefsWindowTest, TheAIKeyGoesToTheKeychainAndIsNeverShownOrKeptInTheSettings) {
    open();
    const QString key = QStringLiteral("sk-test-0123456789abcdef");
    prefs->parleyKeyField->setText(key);
    emit prefs->parleyKeyField->editingFinished();
    // SetUp answers the question with Store in File, so the key ends up in the test's keychain
    // file.
    ASSERT_TRUE(waitForKeyStatus(storedInFile()));

    std::string stored;
    EXPECT_EQ(scrivloom::readParleyKey(stored), platform::KeychainStatus::Success);
    EXPECT_EQ(stored, key.toStdString());
    EXPECT_TRUE(prefs->parleyKeyField->text().isEmpty()) << "the field lets go of the key once stored";
    EXPECT_EQ(prefs->parleyKeyField->echoMode(), QLineEdit::Password);
    // Every label and every line edit in the window is searched for the key, in its text and in
    // its placeholder.
    for (QWidget* widget : prefs->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_FALSE(label->text().contains(key));
        }
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_FALSE(field->text().contains(key));
            EXPECT_FALSE(field->placeholderText().contains(key));
        }
    }
    // Every text value among all the stored settings is searched for the key as well.
    for (const auto& [name, value] : defaults().dictionaryRepresentation()) {
        const std::string* text = value.get<std::string>();
        EXPECT_TRUE(text == nullptr || text->find(key.toStdString()) == std::string::npos) << name;
    }

    prefs->findChild<QPushButton*>(QStringLiteral("removeParleyKey"))->click();
    ASSERT_TRUE(waitForKeyStatus(QStringLiteral("No key is stored.")));
    EXPECT_EQ(scrivloom::readParleyKey(stored), platform::KeychainStatus::ItemNotFound);
}

// "Remove Key" can act only on a key that is there: it is greyed while no
// key is stored and offered once one is.
TEST_F(PrefsWindowTest, RemoveKeyIsOfferedOnlyWhileAKeyIsStored) {
    open();
    ASSERT_TRUE(waitForKeyStatus(QStringLiteral("No key is stored.")));
    auto* remove = prefs->findChild<QPushButton*>(QStringLiteral("removeParleyKey"));
    ASSERT_NE(remove, nullptr);
    // Nothing is stored yet, so the button starts disabled.
    EXPECT_FALSE(remove->isEnabled());

    prefs->parleyKeyField->setText(QStringLiteral("sk-test-0123456789abcdef"));
    emit prefs->parleyKeyField->editingFinished();
    ASSERT_TRUE(waitForKeyStatus(storedInFile()));
    EXPECT_TRUE(remove->isEnabled());

    remove->click();
    ASSERT_TRUE(waitForKeyStatus(QStringLiteral("No key is stored.")));
    EXPECT_FALSE(remove->isEnabled());
}

// Without a Secret Service the keychain is a file that anyone who can read
// the person's files can read: the key goes there only after a yes, and
// "Don't Store", the default and the Escape answer, stores nothing.
TEST_F(PrefsWindowTest, WithoutASecretServiceTheKeyIsStoredOnlyAfterAYesToAFileThatIsNotEncrypted) {
    const std::filesystem::path file = keychainDir / "Keychain.plist";
    open();
    ASSERT_TRUE(waitForKeyStatus(QStringLiteral("No key is stored.")));
    // This time the question is answered with Don't Store.
    alerts->answer = kDontStore;
    prefs->parleyKeyField->setText(QStringLiteral("sk-test-0123456789abcdef"));
    emit prefs->parleyKeyField->editingFinished();
    ASSERT_TRUE(waitForKeyStatus(QStringLiteral("The key was not stored.")));

    ASSERT_EQ(alerts->shown.size(), 1u);
    const platform::Alert& question = alerts->shown[0].alert;
    EXPECT_EQ(question.messageText, QStringLiteral("Store the key in a file that is not encrypted?"));
    EXPECT_TRUE(question.informativeText.contains(QString::fromStdString(file.string())))
        << question.informativeText.toStdString();
    EXPECT_EQ(question.buttons,
              (QStringList{QStringLiteral("Don't Store"), QStringLiteral("Store in File")}));
    // The sheet's Escape button is the Don't Store answer, and the question is shown as a sheet on
    // the settings window.
    EXPECT_EQ(question.escapeButton, kDontStore) << "Escape stores nothing";
    EXPECT_TRUE(alerts->shown[0].asSheet);
    EXPECT_EQ(alerts->shown[0].window, prefs.get());

    std::string stored;
    EXPECT_EQ(scrivloom::readParleyKey(stored), platform::KeychainStatus::ItemNotFound);
    // No file was created, and the field holds neither the key nor a read-only state.
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing was written";
    EXPECT_TRUE(prefs->parleyKeyField->text().isEmpty()) << "the refused key is not kept either";
    EXPECT_FALSE(prefs->parleyKeyField->isReadOnly());

    // With a yes the same key is stored, after a second question.
    alerts->answer = kStoreInFile;
    prefs->parleyKeyField->setText(QStringLiteral("sk-test-0123456789abcdef"));
    emit prefs->parleyKeyField->editingFinished();
    ASSERT_TRUE(waitForKeyStatus(storedInFile()));
    EXPECT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(scrivloom::readParleyKey(stored), platform::KeychainStatus::Success);
    EXPECT_EQ(stored, "sk-test-0123456789abcdef");
}

// The desktop's keyring, as a Secret Service is: the secrets encrypted, kept
// here in a file of the test's own.
class KeyringStandIn : public platform::Keychain {
public:
    explicit KeyringStandIn(const std::filesystem::path& file) : file_(file) {}

    // With its first member true, this storage makes the window speak of the desktop's keyring and
    // store without asking, as the test below expects. All storage goes to a FileKeychain on a
    // file of its own.
    platform::KeychainStorage storage() const override { return {true, {}}; }
    platform::KeychainStatus add(const std::string& service, const std::string& account,
                                 const std::string& secret) override {
        return file_.add(service, account, secret);
    }
    platform::KeychainStatus copy(const std::string& service, const std::string& account,
                                  std::string& secret) override {
        return file_.copy(service, account, secret);
    }
    platform::KeychainStatus remove(const std::string& service, const std::string& account) override {
        return file_.remove(service, account);
    }
    platform::KeychainStatus removeAll(const std::string& service) override {
        return file_.removeAll(service);
    }

private:
    platform::FileKeychain file_;
};

TEST_F(PrefsWindowTest, WithAKeyringTheKeyIsStoredThereWithoutAQuestionAndSettingsSaySo) {
    platform::Keychain::setStandard(std::make_shared<KeyringStandIn>(keychainDir / "Keyring.plist"));
    open();
    ASSERT_TRUE(waitForKeyStatus(QStringLiteral("No key is stored.")));
    prefs->parleyKeyField->setText(QStringLiteral("sk-test-0123456789abcdef"));
    emit prefs->parleyKeyField->editingFinished();
    ASSERT_TRUE(waitForKeyStatus(QStringLiteral("A key is stored in the desktop's keyring.")));
    EXPECT_TRUE(alerts->shown.empty());
    std::string stored;
    EXPECT_EQ(scrivloom::readParleyKey(stored), platform::KeychainStatus::Success);
}

TEST_F(PrefsWindowTest, TheWindowKeepsWorkingWhileTheKeychainWaitsForItsUnlock) {
    // The key is first stored through the file keychain installed by SetUp. The waiting keychain
    // then works on that same file.
    ASSERT_TRUE(scrivloom::setParleyKey("sk-test-0123456789abcdef"));
    auto keychain = std::make_shared<shelltest::WaitingKeychain>(keychainDir / "Keychain.plist");
    platform::Keychain::setStandard(keychain);
    // The deleter calls answer() at the end of the test, so an assertion that ends the test early
    // does not leave a read waiting for good.
    const std::unique_ptr<shelltest::WaitingKeychain, void (*)(shelltest::WaitingKeychain*)> answerAtTheEnd(
        keychain.get(), [](shelltest::WaitingKeychain* waiting) { waiting->answer(); });

    // The status says the search is still under way, and switching panes still works while the
    // read waits.
    open();  // fills the language pop-ups on the main loop: it would hang if the loop were stopped
    EXPECT_EQ(prefs->parleyKeyStatus->text(), QStringLiteral("Looking for a stored key\u2026"));
    prefs->showGeneral();
    EXPECT_EQ(prefs->currentView(), prefs->generalView);

    keychain->answer();
    EXPECT_TRUE(waitForKeyStatus(storedInFile()));
    EXPECT_EQ(prefs->parleyKeyField->placeholderText(),
              QStringLiteral("A key is stored; type a new one to replace it"));
    // The waiting read was made off the main thread, which is why the window kept working.
    EXPECT_FALSE(keychain->wasReadOnTheMainThread());
}

// A keyring whose unlock prompt is up where nobody sees it: storing waits
// until the test lets it answer, at the latest when the test ends.
class LockedKeyring : public KeyringStandIn {
public:
    using KeyringStandIn::KeyringStandIn;
    // Unlocking on destruction lets any store still waiting return before the keyring goes away.
    ~LockedKeyring() override { unlock(); }

    platform::KeychainStatus add(const std::string& service, const std::string& account,
                                 const std::string& secret) override {
        // Every store blocks until unlock() is called. It then fails or stores, as failsToStore
        // says.
        unlocked_.wait();
        return failsToStore ? platform::KeychainStatus::Failure
                            : KeyringStandIn::add(service, account, secret);
    }
    void unlock() {
        // call_once lets the test, TearDown and the destructor all call unlock, with the promise
        // set only once. A second set_value would throw.
        std::call_once(once_, [this] { promise_.set_value(); });
    }

    // Atomic because the store that reads it may run on a thread other than the test's.
    std::atomic<bool> failsToStore = false;

private:
    std::promise<void> promise_;
    // Members are initialised in declaration order, so the promise exists before its future is
    // taken. The shared future lets every store wait on the same unlock.
    std::shared_future<void> unlocked_ = promise_.get_future().share();
    std::once_flag once_;
};

class KeyringWaitTest : public PrefsWindowTest {
protected:
    void SetUp() override {
        PrefsWindowTest::SetUp();
        // The locked keyring replaces the file keychain of the base SetUp. The manual clock means
        // the wait's time limit passes only when the test moves time on.
        platform::Keychain::setStandard(keyring);
        previousClock = platform::Dispatch::setClock(clock);
    }
    void TearDown() override {
        // The keyring is unlocked before the window is destroyed, so a store still waiting can
        // finish.
        keyring->unlock();
        prefs.reset();
        platform::Dispatch::setClock(previousClock);
        PrefsWindowTest::TearDown();
    }

    // Opens Settings and enters a key, which the keyring does not take yet.
    void enterKey() {
        open();
        ASSERT_TRUE(waitForKeyStatus(QStringLiteral("No key is stored.")));
        EXPECT_TRUE(prefs->cancelKeychainWaitButton->isHidden());
        prefs->parleyKeyField->setText(kKey);
        emit prefs->parleyKeyField->editingFinished();
        ASSERT_TRUE(waitForKeyStatus(QStringLiteral("Storing the key in the desktop's keyring\u2026")));
        EXPECT_FALSE(prefs->cancelKeychainWaitButton->isHidden());
        // While the store waits, Cancel is offered and the field cannot be edited.
        EXPECT_TRUE(prefs->parleyKeyField->isReadOnly());
    }
    // The wait is over: Cancel is gone and the key can be entered again.
    void expectWaitOver() {
        EXPECT_TRUE(prefs->cancelKeychainWaitButton->isHidden());
        EXPECT_FALSE(prefs->parleyKeyField->isReadOnly());
        EXPECT_EQ(prefs->parleyKeyField->text(), kKey) << "kept for another try";
    }

    const QString kKey = QStringLiteral("sk-test-0123456789abcdef");
    std::shared_ptr<LockedKeyring> keyring = std::make_shared<LockedKeyring>(keychainDir / "Keyring.plist");
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::Clock> previousClock;
};

TEST_F(KeyringWaitTest, StoringStopsWaitingAfterTheTimeLimitAndALateAnswerIsShown) {
    enterKey();
    // One unit short of the limit the store is still waiting, and two units later it has timed
    // out.
    platform::MainLoop::advance(PrefsWindowController::kKeychainPatience - 1);
    EXPECT_EQ(prefs->parleyKeyStatus->text(),
              QStringLiteral("Storing the key in the desktop's keyring\u2026"));
    platform::MainLoop::advance(2);
    EXPECT_EQ(
        prefs->parleyKeyStatus->text(),
        QStringLiteral("The keyring did not answer within 30 seconds. If it asks to be unlocked, unlock it "
                       "and try again."));
    expectWaitOver();

    // The store that was given up on still completes, and its result replaces the timeout message.
    keyring->unlock();
    EXPECT_TRUE(waitForKeyStatus(QStringLiteral("A key is stored in the desktop's keyring.")));
}

TEST_F(KeyringWaitTest, CancelStopsWaitingAtOnce) {
    enterKey();
    prefs->cancelKeychainWaitButton->click();
    EXPECT_EQ(prefs->parleyKeyStatus->text(), QStringLiteral("Stopped waiting for the keyring."));
    expectWaitOver();
    // Time running out afterwards changes nothing.
    platform::MainLoop::advance(PrefsWindowController::kKeychainPatience + 1);
    EXPECT_EQ(prefs->parleyKeyStatus->text(), QStringLiteral("Stopped waiting for the keyring."));
}

TEST_F(KeyringWaitTest, AKeyringThatRefusesTheKeySaysKeyring) {
    keyring->failsToStore = true;
    enterKey();
    keyring->unlock();
    EXPECT_TRUE(waitForKeyStatus(QStringLiteral("The key could not be stored in the desktop's keyring.")));
    EXPECT_TRUE(prefs->cancelKeychainWaitButton->isHidden());
}

TEST_F(PrefsWindowTest, AKeychainThatCannotBeReadIsNotTakenForOneWithoutAKey) {
    // A keychain file that cannot be parsed must give a read error, not "No key is stored."
    support::writeFile(keychainDir / "Keychain.plist", "not a property list");
    open();
    EXPECT_TRUE(waitForKeyStatus(QStringLiteral(
        "The stored key could not be read. If your keyring is locked, unlock it and open Settings again.")));

    // Once it can be read, showing the window again asks again.
    std::filesystem::remove(keychainDir / "Keychain.plist");
    // Showing the window again reads the keychain again.
    prefs->showWindow();
    EXPECT_TRUE(waitForKeyStatus(QStringLiteral("No key is stored.")));
}

// The window took the pane's size before these messages were shown.
TEST_F(PrefsWindowTest, MessagesShownLaterFitInTheWindow) {
    open();
    // A plain K is refused, which shows the problem line that did not exist when the window was
    // sized.
    prefs->showShortcutKeyView->setKeySequence(QKeySequence(QStringLiteral("K")));
    emit prefs->showShortcutKeyView->editingFinished();
    ASSERT_FALSE(prefs->hotKeyProblem->isHidden());
    expectWhollyShown(prefs->hotKeyProblem);

    // A regular file sits where a folder is needed, so the keychain file below it cannot be
    // written and storing fails.
    support::writeFile(keychainDir / "not-a-folder", "");
    platform::Keychain::setStandard(
        std::make_shared<platform::FileKeychain>(keychainDir / "not-a-folder" / "Keychain.plist"));
    prefs->showAdvanced();
    const QString key = QStringLiteral("sk-test-0123456789abcdef");
    prefs->parleyKeyField->setText(key);
    emit prefs->parleyKeyField->editingFinished();
    ASSERT_TRUE(waitForKeyStatus(
        QStringLiteral("The key could not be stored in the file \"%1\", not encrypted.")
            .arg(QString::fromStdString((keychainDir / "not-a-folder" / "Keychain.plist").string()))));
    expectWhollyShown(prefs->parleyKeyStatus);
    EXPECT_EQ(prefs->parleyKeyField->text(), key) << "kept for another try";

    // The line edit leaves 2 pixels on each side of its text.
    const QLineEdit* field = prefs->parleyKeyField;
    EXPECT_GE(field->contentsRect().width() - 4,
              field->fontMetrics().horizontalAdvance(field->placeholderText()))
        << "the placeholder is not cut off";
}

// The key field sits in a row of its own with the buttons, and its hint
// changes length with the key's state: the window must be fitted to the row
// as it is after the change, not as it was before it.
TEST_F(PrefsWindowTest, TheKeyRowFitsTheWindowAfterEachChangeOfTheKey) {
    open();
    prefs->showAdvanced();
    ASSERT_TRUE(waitForKeyStatus(QStringLiteral("No key is stored.")));
    // The width before any key is stored. Storing and removing a key must both leave the window
    // this wide.
    const int widthWithoutKey = prefs->width();
    QLineEdit* field = prefs->parleyKeyField;
    QPushButton* remove = control<QPushButton>("removeParleyKey");
    ASSERT_NE(remove, nullptr);
    struct Step {
        const char* name;
        std::function<void()> act;
        QString status;
    };
    const Step steps[] = {
        {"store a key",
         [field] {
             // The step stores the key through the question that SetUp answers with Store in File.
             field->setText(QStringLiteral("sk-test-0123456789abcdef"));
             emit field->editingFinished();
         },
         storedInFile()},
        {"remove it", [remove] { remove->click(); }, QStringLiteral("No key is stored.")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(waitForKeyStatus(step.status));
        // Pending events are processed so the row's layout reflects the new hint before its
        // geometry is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(field->parentWidget(), remove->parentWidget());
        EXPECT_LT(field->geometry().right(), remove->geometry().left())
            << "the field runs under the Remove Key button";
        // The line edit leaves 2 pixels on each side of its text.
        EXPECT_GE(field->contentsRect().width() - 4,
                  field->fontMetrics().horizontalAdvance(field->placeholderText()))
            << "the hint \"" << field->placeholderText().toStdString() << "\" is cut off";
        expectWhollyShown(prefs->parleyKeyStatus);
    }
    EXPECT_EQ(prefs->width(), widthWithoutKey) << "the window is as wide as before the key was stored";
}

// Only a real display shows what the window manager was told: Qt appends the
// application's display name to what it passes on, not to QWindow::title().
TEST(SettingsWindowTitle, TheWindowManagerIsToldSettingsAndNothingMore) {
    // The test is skipped when xdotool or Xvfb is not available.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    support::PrivateXServer server;
    if (server.display().empty()) {
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    }
    // The child is forced onto the private X server: xcb platform, that display, and no Wayland
    // display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.display()));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Shown once; and shown again after a change of appearance, which the
    // window outlived hidden.
    for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("--reopened-dark")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(SETTINGS_WINDOW_CHILD), arguments);
        QByteArray windowId;
        // The child writes its window id on a line of its own. Output is read until a newline
        // arrives or 30 seconds pass without any.
        while (!windowId.contains('\n') && child.waitForReadyRead(30000)) {
            windowId += child.readAllStandardOutput();
        }
        ASSERT_TRUE(windowId.contains('\n')) << child.readAllStandardError().toStdString();

        QProcess xdotool;
        xdotool.setProcessEnvironment(environment);
        // xdotool reads the name stored on the X window itself, which is what the window manager
        // was given.
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowname"), QString::fromLatin1(windowId.trimmed())});
        ASSERT_TRUE(xdotool.waitForFinished(30000));
        // Closing the child's standard input lets it finish, and the test then waits for it to
        // exit.
        child.closeWriteChannel();
        EXPECT_TRUE(child.waitForFinished(30000));

        EXPECT_EQ(QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed(), QStringLiteral("Settings"));
    }
}

// The centre of `widget`'s frame.
QPoint frameCentre(const QWidget& widget) {
    return widget.frameGeometry().center();
}

// The frame's top edge and the middle of it across: a window that kept its
// centre would move its tab bar up or down under the pointer at each change
// of pane, and one that kept its left edge would grow to the right.
struct FramePlace {
    int top;
    int middle;
};

FramePlace framePlaceOf(const QWidget& widget) {
    const QRect frame = widget.frameGeometry();
    // The middle uses integer halving of the width, so it can differ by a pixel from other ways of
    // rounding.
    return {frame.top(), frame.left() + frame.width() / 2};
}

using PaneShow = void (PrefsWindowController::*)();

TEST_F(PrefsWindowTest, SwitchingPanesKeepsTheTopEdgeAndTheMiddleAndTakesEachPanesHeight) {
    open();
    // A fixed place, so every pane switch starts from the same frame.
    prefs->move(100, 150);
    const FramePlace place = framePlaceOf(*prefs);
    std::vector<int> heights;
    for (const PaneShow show : {&PrefsWindowController::showAppearance, &PrefsWindowController::showAdvanced,
                                &PrefsWindowController::showGeneral}) {
        (prefs.get()->*show)();
        EXPECT_EQ(framePlaceOf(*prefs).top, place.top);
        // Halving an odd width may round either way, by a pixel.
        EXPECT_NEAR(framePlaceOf(*prefs).middle, place.middle, 1);
        EXPECT_EQ(prefs->centralWidget(), prefs->currentView());
        // The window fits each pane to its size hint, and only the pane shown is the central
        // widget.
        EXPECT_EQ(prefs->centralWidget()->height(), prefs->currentView()->sizeHint().height());
        heights.push_back(prefs->height());
    }
    EXPECT_NE(heights[0], heights[1]) << "the panes differ in height and the window follows";
    EXPECT_EQ(prefs->currentView(), prefs->generalView);
    EXPECT_FALSE(prefs->appearanceView->isVisible());
}

// A person clicks one pane's button after another: each button must stay
// where the pointer is, whichever pane is left for which.
TEST_F(PrefsWindowTest, ThePaneButtonsStayUnderThePointerFromEachPaneToEachOther) {
    open();
    prefs->move(100, 150);
    const auto* bar = prefs->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    const auto buttonPlaces = [bar] {
        std::vector<QPoint> places;
        for (QAction* item : bar->actions()) {
            if (item->isCheckable()) {
                // Only the checkable actions, the pane buttons, are taken. Their places are
                // measured on the screen.
                places.push_back(bar->widgetForAction(item)->mapToGlobal(QPoint(0, 0)));
            }
        }
        return places;
    };
    struct Pane {
        const char* name;
        PaneShow show;
    };
    const Pane panes[] = {{"general", &PrefsWindowController::showGeneral},
                          {"appearance", &PrefsWindowController::showAppearance},
                          {"advanced", &PrefsWindowController::showAdvanced}};
    int switchesInHeight = 0;
    for (const Pane& from : panes) {
        // All nine pairs are tried, including showing the same pane again.
        for (const Pane& to : panes) {
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            (prefs.get()->*from.show)();
            const int heightBefore = prefs->height();
            const std::vector<QPoint> before = buttonPlaces();
            ASSERT_EQ(before.size(), std::size(panes));
            (prefs.get()->*to.show)();
            switchesInHeight += prefs->height() != heightBefore ? 1 : 0;
            const std::vector<QPoint> after = buttonPlaces();
            for (std::size_t index = 0; index < before.size(); ++index) {
                EXPECT_EQ(after[index].y(), before[index].y()) << "button " << index;
                // Halving an odd width may round either way, by a pixel.
                EXPECT_NEAR(after[index].x(), before[index].x(), 1) << "button " << index;
            }
        }
    }
    // At least one switch must change the height, or the checks above would never test a resize.
    EXPECT_GT(switchesInHeight, 0) << "no pane differs in height from another";
}

// A pane taller than the room left below the window moves it up as far as
// its bottom needs, and no further; the window stays wholly on the screen.
TEST_F(PrefsWindowTest, ATallerPaneNearTheScreensBottomMovesTheWindowUpOnlyAsFarAsNeeded) {
    open();
    const QRect available = prefs->screen()->availableGeometry();
    std::vector<std::pair<PaneShow, int>> byHeight;
    for (const PaneShow show : {&PrefsWindowController::showGeneral, &PrefsWindowController::showAppearance,
                                &PrefsWindowController::showAdvanced}) {
        (prefs.get()->*show)();
        byHeight.emplace_back(show, prefs->frameGeometry().height());
    }
    // The panes are sorted by frame height to find the shortest and the tallest.
    std::sort(byHeight.begin(), byHeight.end(),
              [](const auto& one, const auto& other) { return one.second < other.second; });
    const auto [shortest, shortHeight] = byHeight.front();
    const auto [tallest, tallHeight] = byHeight.back();
    ASSERT_LT(shortHeight, tallHeight);
    (prefs.get()->*shortest)();
    // The short pane's bottom a few pixels above the screen's.
    prefs->move(available.left() + 50, available.bottom() + 1 - shortHeight - 4);
    const FramePlace place = framePlaceOf(*prefs);
    ASSERT_EQ(prefs->frameGeometry().bottom(), available.bottom() - 4);

    (prefs.get()->*tallest)();
    const QRect frame = prefs->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame at " << frame.x() << "," << frame.y() << " size " << frame.width() << "x" << frame.height();
    // The taller pane moves the window up only until its bottom meets the screen's usable bottom.
    EXPECT_EQ(frame.bottom(), available.bottom());
    EXPECT_EQ(frame.height(), tallHeight);
    EXPECT_NEAR(framePlaceOf(*prefs).middle, place.middle, 1);

    // Back to the short pane, its top edge stays where the taller one put it.
    (prefs.get()->*shortest)();
    EXPECT_EQ(prefs->frameGeometry().top(), frame.top());
}

// Each opening comes over the main window where it is now, wholly on the
// screen, and stays tied to it.
TEST_F(PrefsWindowTest, EachOpeningIsCentredOverTheMainWindowWhereItIsNow) {
    QMainWindow main;
    main.setGeometry(40, 60, 500, 400);
    main.show();
    // Empty language sources, since this test looks only at where the window is placed.
    prefs = std::make_unique<PrefsWindowController>(scrivloom::LanguageSources{{}, {}});
    const QRect available = main.screen()->availableGeometry();
    struct Place {
        const char* name;
        QPoint mainAt;
        // Whether there is room all round for it to be centred.
        bool centred;
    };
    const Place places[] = {
        {"first opening", {40, 60}, true},
        {"after the main window moved", {250, 150}, true},
        {"against the screen's bottom right", {available.right() - 200, available.bottom() - 100}, false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        main.move(place.mainAt);
        prefs->showWindow(&main);
        const QRect frame = prefs->frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << "frame at " << frame.x() << "," << frame.y() << " size "
                                               << frame.width() << "x" << frame.height();
        if (place.centred) {
            EXPECT_LE((frame.center() - frameCentre(main)).manhattanLength(), 2)
                << "centre " << frame.center().x() << "," << frame.center().y();
        }
        ASSERT_NE(prefs->windowHandle(), nullptr);
        // The window is tied to the main window that it was opened over.
        EXPECT_EQ(prefs->windowHandle()->transientParent(), main.windowHandle());
        EXPECT_EQ(prefs->centralWidget()->height(), prefs->currentView()->sizeHint().height());
        prefs->close();
    }
}

TEST_F(PrefsWindowTest, EscapeClosesTheWindowWhereverTheFocusIs) {
    open();
    prefs->showAdvanced();
    ASSERT_TRUE(QTest::qWaitForWindowActive(prefs.get()));
    prefs->setFocus();
    // With no widget given, QTest sends the key to the widget that has the focus.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    EXPECT_FALSE(prefs->isVisible());
    // And it opens again as it was.
    prefs->showWindow();
    EXPECT_TRUE(prefs->isVisible());
    // Reopened, the window shows the pane it was closed on.
    EXPECT_EQ(prefs->currentView(), prefs->advancedView);

    // A hot key field with the focus, not recording, lets Escape close.
    prefs->showGeneral();
    ASSERT_TRUE(QTest::qWaitForWindowActive(prefs.get()));
    prefs->showShortcutKeyView->setFocus();
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    EXPECT_FALSE(prefs->isVisible()) << "Escape in a hot key field that records nothing";
    EXPECT_EQ(prefs->showShortcutKeyView->keySequence(), QKeySequence());
    // The Escape was not recorded as a hot key, and nothing was stored.
    EXPECT_FALSE(platform::StoredShortcut::read(scrivloom::settings::showShortcut().key()).has_value());
}

TEST_F(PrefsWindowTest, EscapeWhileRecordingEndsTheRecordingAndKeepsTheWindowAndTheStoredKey) {
    open();
    const QKeyCombination stored(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S);
    // The window already read the settings when it opened, so it is closed and reopened to show
    // the newly stored combination.
    platform::StoredShortcut::write(stored, scrivloom::settings::showShortcut().key());
    prefs->close();
    prefs->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(prefs.get()));
    QKeySequenceEdit* field = prefs->showShortcutKeyView;
    field->setFocus();
    // A combination begun, Ctrl held: the field records.
    QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Control);
    EXPECT_TRUE(prefs->isVisible()) << "the Escape ended the recording only";
    // The field goes back to the stored combination, which stays stored.
    EXPECT_EQ(field->keySequence(), QKeySequence(stored));
    EXPECT_EQ(platform::StoredShortcut::read(scrivloom::settings::showShortcut().key()), stored);
    // The next Escape, nothing being recorded, closes.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    EXPECT_FALSE(prefs->isVisible());
}

TEST_F(PrefsWindowTest, HelpButtonsOpenTheirPages) {
    open();
    prefs->openTransformClipboardHelp();
    prefs->showAudioLangHelp();
    prefs->showParleyHelp();
    // Each help action opens its own page, in the order the actions were called.
    EXPECT_EQ(pages.opened, (std::vector<QString>{PrefsWindowController::kTransformClipboardHelpPage,
                                                  PrefsWindowController::kAudioLanguageHelpPage,
                                                  PrefsWindowController::kParleyHelpPage}));
}

TEST_F(PrefsWindowTest, ClosingKeepsTheListsAndReopeningShowsThemAgain) {
    open({"de-DE", "en-US"});
    prefs->close();
    prefs->showWindow();
    // Closing keeps the lists, still sorted by name with English before German.
    EXPECT_EQ(prefs->languageCodes, (QStringList{"en-US", "de-DE"}));
    EXPECT_EQ(prefs->ocrLanguagePopupButton->count(), 2);
}

TEST_F(PrefsWindowTest, ScreenshotsOfTheThreePanes) {
    // A stored icon, so the appearance pane is shot with one icon marked.
    defaults().setInteger(3, "appIconIndex");
    open({"de-DE", "en-US", "fr-FR"}, {"en-US"});
    const QString folder = QStringLiteral(SCRIVLOOM_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::pair<void (PrefsWindowController::*)(), const char*> panes[] = {
        {&PrefsWindowController::showGeneral, "general"},
        {&PrefsWindowController::showAppearance, "appearance"},
        {&PrefsWindowController::showAdvanced, "advanced"}};
    for (const auto& [show, name] : panes) {
        (prefs.get()->*show)();
        const QImage shot = prefs->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/preferences-") + QString::fromLatin1(name) +
                              QStringLiteral(".png")));
    }
}

}  // namespace
