#pragma once

#include <QKeyCombination>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Shell/GlobalHotKeys.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Keychain.h"

class QAction;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace scrivloom {

class AppIconButton;
class StringSetting;

// Where the preferences find the languages their two pop-ups offer, as
// language tags ("en-US"). Asked off the main thread.
struct LanguageSources {
    // Installed text recognition languages.
    std::function<std::vector<std::string>()> recognitionLanguages;
    // Languages with an installed speech model; empty until the speech part
    // provides them.
    std::function<std::vector<std::string>()> transcriptionLanguages;
};

// The preferences window: three panes (general, appearance, advanced) shown
// one at a time in a window that takes each pane's size with its top edge
// and its middle across kept (the pane buttons stay under the pointer), and
// moves up only as far as the screen's bottom needs; the three hot key recorders, the application icon
// chooser, the two language pop-ups filled in the background from the installed engines, the key of the AI
// service (stored in the keychain, never shown), the switch and the folder of the note's sync, and the help
// pages. Made once and kept; its window loads at the first showing. Main thread only.
class PrefsWindowController : public QMainWindow {
    Q_OBJECT

public:
    explicit PrefsWindowController(LanguageSources sources = defaultLanguageSources(),
                                   QWidget* parent = nullptr);
    ~PrefsWindowController() override;

    // What became of the hot keys at their latest binding, told after a
    // shortcut is recorded; empty or null: nothing is told.
    std::function<const HotKeyBindings*()> hotKeyBindings;

    // Recognition languages from the installed engine data; no transcription
    // languages until the speech part installs its own source here.
    static LanguageSources& defaultLanguageSourcesSlot();
    static LanguageSources defaultLanguageSources() { return defaultLanguageSourcesSlot(); }

    // Loads the window on first use, then shows it in front. `over` (null:
    // none) is the window it belongs to: each time it opens (was not open),
    // it opens centred over that window as it is then, wholly on the screen.
    void showWindow(QWidget* over = nullptr);
    bool isWindowLoaded() const { return loaded_; }

    // ----- Panes
    QWidget* generalView = nullptr;
    QWidget* appearanceView = nullptr;
    QWidget* advancedView = nullptr;
    // The pane now shown, or null before the window loaded.
    QWidget* currentView() const { return currentView_; }
    void showGeneral();
    void showAppearance();
    void showAdvanced();

    // ----- Hot keys
    QKeySequenceEdit* showShortcutKeyView = nullptr;
    QKeySequenceEdit* screenshotShortcutKeyView = nullptr;
    QKeySequenceEdit* clipboardShortcutKeyView = nullptr;
    // Says why hot keys cannot work on this desktop; hidden where they can.
    QLabel* hotKeyNotice = nullptr;
    // Says why the combination just typed was not taken; hidden otherwise.
    QLabel* hotKeyProblem = nullptr;

    // ----- Application icon
    QWidget* iconStackView = nullptr;
    // The icon buttons, row by row.
    std::vector<AppIconButton*> iconButtons() const;
    void iconChanged(AppIconButton* sender);

    // ----- Languages
    QComboBox* ocrLanguagePopupButton = nullptr;
    QComboBox* audioLanguagePopupButton = nullptr;
    // The tag behind each pop-up item, in the same order.
    QStringList languageCodes;
    QStringList audioLanguageCodes;
    void languageChanged();
    void audioLanguageChanged();

    // ----- The AI service key: typed in, stored in the keychain, then
    // cleared from the field; the field never shows a stored key. Where the
    // keychain is only a file that is not encrypted (no Secret Service), the
    // key is stored only after the person agreed to that file; the status
    // line says where the key goes and where a stored key lives.
    QLineEdit* parleyKeyField = nullptr;
    QLabel* parleyKeyStatus = nullptr;
    // Shown beside the status line while the window waits for the keychain
    // (an unlock prompt may be up): stops the waiting. The waiting also stops
    // by itself after kKeychainPatience seconds on the dispatch clock. An
    // answer that comes later only refreshes the status line.
    QPushButton* cancelKeychainWaitButton = nullptr;
    static constexpr double kKeychainPatience = 30;
    void parleyKeyEntered();
    void removeParleyKey();

    // ----- Sync of the note: the switch (settings::userSyncEnabled()) and the folder
    // that holds the note's copy (settings::syncFolderPath()), chosen in a folder panel.
    QLabel* syncFolderLabel = nullptr;
    void chooseSyncFolder();

    // ----- Help pages
    static const char* const kTransformClipboardHelpPage;
    static const char* const kAudioLanguageHelpPage;
    static const char* const kParleyHelpPage;
    void openTransformClipboardHelp();
    void showAudioLangHelp();
    void showParleyHelp();

private:
    void windowDidLoad();
    QWidget* makeGeneralPane();
    QWidget* makeAppearancePane();
    QWidget* makeAdvancedPane();
    QKeySequenceEdit* makeRecorder(const char* setting, QWidget* parent);
    // Says so when the combination just stored under `setting` is held by
    // another program.
    void showBindingOutcome(const char* setting, QKeyCombination combination);
    void showPane(QWidget* pane);
    // The window takes the current pane's size below its toolbar; its top
    // edge stays where it was.
    void fitWindowToPane();
    // Shows `problem` under the recorders; "" hides it.
    void setHotKeyProblem(const QString& problem);
    void fillPopup(QComboBox* popup, QStringList& codes,
                   const std::vector<std::pair<QString, QString>>& pairs, const StringSetting& setting);
    void startLanguageLists();
    // Asks the keychain whether a key is stored and shows the answer when it
    // comes; the window keeps working meanwhile.
    void refreshParleyKeyStatus();
    // Asks whether the key may go into the keychain's file; stores it on
    // "Store in File", clears it from the field on "Don't Store".
    void askToStoreParleyKeyUnencrypted(const QString& key);
    void storeParleyKey(const QString& key);
    // Where the keychain keeps keys, as words that follow "stored".
    QString parleyKeyPlace() const;
    // Shows whether a key is stored (the last answer when `stored` is
    // nothing) and `problem`, when there is one, in place of that.
    void showParleyKeyStatus(std::optional<bool> stored, const QString& problem);
    // Runs `job` off the main thread, after the keychain jobs asked for
    // before it, and hands its status to `done` on the main thread while the
    // window lives. Reading or writing the keychain may wait for the user to
    // unlock the keyring.
    // While the window waits, a later job replaces the wait for an earlier
    // one; `done` does not run once the window stopped waiting (Cancel, or
    // the patience ran out).
    void runKeychainJob(std::function<platform::KeychainStatus()> job,
                        std::function<void(platform::KeychainStatus)> done);
    // Stops waiting for the keychain, if the window waits: the key field can
    // be edited again and the status line says `problem`.
    void stopWaitingForKeychain(const QString& problem);
    void showSyncFolder();

    LanguageSources sources_;
    bool loaded_ = false;
    QPointer<QWidget> currentView_;
    QToolBar* toolbar_ = nullptr;
    QAction* generalItem_ = nullptr;
    QAction* appearanceItem_ = nullptr;
    QAction* advancedItem_ = nullptr;
    std::shared_ptr<platform::Queue> keychainQueue_;
    bool parleyKeyStored_ = false;
    QPushButton* removeParleyKeyButton_ = nullptr;
    // Where the keychain keeps the key, as last asked.
    platform::KeychainStorage parleyKeyStorage_;
    // Counts the keychain jobs started; the last one is the one waited for.
    int keychainWait_ = 0;
    bool waitingForKeychain_ = false;
};

// The name of the language `tag` in the application's language ("German
// (Austria)" for "de-AT"), or "" when the tag names no known language.
QString localizedLanguageName(const QString& tag);

// The (tag, name) pairs of `tags` that have a name, sorted by name.
std::vector<std::pair<QString, QString>> namedLanguages(const std::vector<std::string>& tags);

}  // namespace scrivloom
