#include "Application/Shell/PrefsWindowController.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdint>

#include "Application/AI/ParleyKey.h"
#include "Application/Commands/Settings.h"
#include "Application/Shell/AppIconButton.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Docker.h"
#include "Application/Shell/GlobalHotKeys.h"
#include "Application/Shell/HotKeyRecorder.h"
#include "Application/Shell/MainMenu.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/HotKeyBinder.h"
#include "Platform/AppKit/WindowPlacement.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Speech/SpeechRecognition.h"
#include "Platform/Vision/RecognitionLanguages.h"

namespace scrivloom {

namespace {

constexpr int kIconsPerRow = 6;
// The space a line edit leaves on each side of its text, within its frame.
constexpr int kLineEditTextMargin = 2;

// The titles of the hot keys' recorders, in the order of hotKeySettings(),
// which is the pane's.
constexpr const char* kHotKeyTitles[] = {"Show Scrivloom", "Capture text from the screen",
                                         "Run a command on the clipboard"};

// The key of a hot key setting; it stays put for the process.
const char* hotKeyName(std::size_t index) {
    return hotKeySettings()[index].key().c_str();
}

QCheckBox* settingCheckBox(const QString& title, const BoolSetting& setting, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromStdString(setting.key()));
    box->setChecked(setting.get());
    QObject::connect(box, &QCheckBox::toggled, box, [setting](bool checked) { setting.set(checked); });
    return box;
}

// The appearance the stored word sets at launch: only the two exact words
// switch it, any other keeps the system's.
std::string appearanceInForce() {
    const std::string color = settings::color().get().value_or(std::string());
    return color == "light" || color == "dark" ? color : "system";
}

// A pop-up whose items stand for the values of a setting; `current` is the
// stored value as the application reads it. A value no item stands for
// chooses none, rather than showing an item that is not in force.
template <typename Value>
QComboBox* settingPopup(const std::vector<std::pair<QString, Value>>& items, const std::string& setting,
                        const Value& current, QWidget* parent, std::function<void(const Value&)> store) {
    auto* popup = new QComboBox(parent);
    popup->setObjectName(QString::fromStdString(setting));
    int shown = -1;
    for (const auto& [title, value] : items) {
        popup->addItem(title);
        if (value == current) {
            shown = popup->count() - 1;
        }
    }
    popup->setCurrentIndex(shown);
    QObject::connect(popup, &QComboBox::activated, popup, [items, store](int index) {
        if (index >= 0 && index < static_cast<int>(items.size())) {
            store(items[static_cast<std::size_t>(index)].second);
        }
    });
    return popup;
}

void showStoredHotKey(QKeySequenceEdit* recorder, const char* setting) {
    const auto stored = platform::StoredShortcut::read(setting);
    recorder->setKeySequence(stored ? QKeySequence(*stored) : QKeySequence());
}

// Why `combination` cannot be the hot key under `setting`, or "" when it can.
QString hotKeyRefusal(QKeyCombination combination, const char* setting) {
    const QString key = QKeySequence(combination).toString(QKeySequence::NativeText);
    if (!platform::StoredShortcut::isUsable(combination)) {
        return QStringLiteral(
                   "%1 cannot be a hot key: choose a combination with Ctrl, Alt or Super, or a "
                   "function key.")
            .arg(key);
    }
    // The global grab would take the key away from the menu item.
    if (const auto item = menuItemWithKey(combination)) {
        return QStringLiteral("%1 cannot be a hot key: the menu item \u201C%2\u201D has it.").arg(key, *item);
    }
    // Of two hot keys on one combination, only the one bound last would work.
    for (std::size_t index = 0; index < std::size(kHotKeyTitles); ++index) {
        const char* other = hotKeyName(index);
        if (std::string_view(other) != setting && platform::StoredShortcut::read(other) == combination) {
            return QStringLiteral("%1 cannot be a hot key: \u201C%2\u201D has it already.")
                .arg(key, QString::fromUtf8(kHotKeyTitles[index]));
        }
    }
    return {};
}

QPushButton* namedButton(const QString& title, const char* name, QWidget* parent,
                         std::function<void()> press) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    QObject::connect(button, &QPushButton::clicked, button, std::move(press));
    return button;
}

QPushButton* helpButton(QWidget* parent, std::function<void()> open) {
    auto* button = new QPushButton(QStringLiteral("?"), parent);
    button->setFixedWidth(28);
    button->setToolTip(QStringLiteral("Help"));
    QObject::connect(button, &QPushButton::clicked, button, std::move(open));
    return button;
}

}  // namespace

const char* const PrefsWindowController::kTransformClipboardHelpPage =
    "https://scrivloom.org/help#clipboard-hot-key";
const char* const PrefsWindowController::kAudioLanguageHelpPage =
    "https://scrivloom.org/help#speech-languages";
const char* const PrefsWindowController::kParleyHelpPage = "https://scrivloom.org/help#ai-key";

QString localizedLanguageName(const QString& tag) {
    const QLocale locale(QString(tag).replace(u'-', u'_'));
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
        return {};
    }
    // The locale of an unknown tag falls back to its language alone; name
    // only the parts the tag gives.
    const QStringList parts = tag.split(u'-');
    QString name = QLocale::languageToString(locale.language());
    QStringList details;
    for (qsizetype index = 1; index < parts.size(); ++index) {
        const QString& part = parts[index];
        if (part.size() == 4 && locale.script() != QLocale::AnyScript) {
            details << QLocale::scriptToString(locale.script());
        } else if (part.size() == 2 && locale.territory() != QLocale::AnyTerritory &&
                   QLocale::territoryToCode(locale.territory()).compare(part, Qt::CaseInsensitive) == 0) {
            details << QLocale::territoryToString(locale.territory());
        }
    }
    if (!details.isEmpty()) {
        name += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + u')';
    }
    return name;
}

std::vector<std::pair<QString, QString>> namedLanguages(const std::vector<std::string>& tags) {
    std::vector<std::pair<QString, QString>> pairs;
    for (const std::string& tag : tags) {
        const QString code = QString::fromStdString(tag);
        const QString name = localizedLanguageName(code);
        if (!name.isEmpty()) {
            pairs.emplace_back(code, name);
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& left, const auto& right) { return left.second < right.second; });
    return pairs;
}

LanguageSources& PrefsWindowController::defaultLanguageSourcesSlot() {
    static LanguageSources sources{[] { return platform::supportedRecognitionLanguages(); },
                                   [] { return platform::installedSpeechLanguages(); }};
    return sources;
}

PrefsWindowController::PrefsWindowController(LanguageSources sources, QWidget* parent)
    : QMainWindow(parent),
      sources_(std::move(sources)),
      keychainQueue_(platform::Dispatch::makeSerialQueue("org.scrivloom.Scrivloom.settings-keychain")) {
    // A dialog to the window manager, which opens it over its main window.
    setWindowFlag(Qt::Dialog);
    platform::ApplicationControl::setExactWindowTitle(this, QStringLiteral("Settings"));
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // A grabbed combination never reaches a recorder: while one has the focus
    // the hot keys are released.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        setGlobalHotKeysSuspended(now != nullptr && qobject_cast<QKeySequenceEdit*>(now) != nullptr &&
                                  isAncestorOf(now));
    });
}

PrefsWindowController::~PrefsWindowController() = default;

void PrefsWindowController::showWindow(QWidget* over) {
    if (!loaded_) {
        windowDidLoad();
    } else {
        // The keyring may have been unlocked, or the key changed, since.
        refreshParleyKeyStatus();
    }
    const QWidget* main = over != nullptr ? over->window() : nullptr;
    if (main != nullptr && main->windowHandle() != nullptr) {
        windowHandle()->setTransientParent(main->windowHandle());
    }
    // Each opening comes over the main window where it is now, not where it
    // was when Settings last closed.
    if (!isVisible()) {
        platform::placeCentredOver(*this, main);
    }
    platform::ApplicationControl::activateIgnoringOtherApps(this);
    // A change of style while the window was hidden has it pass its title on
    // again as it shows, with the application's name appended: so the title
    // is told once more now that it is shown.
    platform::ApplicationControl::setExactWindowTitle(this, QStringLiteral("Settings"));
}

void PrefsWindowController::windowDidLoad() {
    loaded_ = true;
    toolbar_ = addToolBar(QStringLiteral("Panes"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The buttons sit in the middle of the bar, which keeps its middle as
    // the window takes each pane's width.
    const auto addSpring = [this] {
        auto* spring = new QWidget(toolbar_);
        spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        toolbar_->addWidget(spring);
    };
    addSpring();
    auto* group = new QActionGroup(this);
    generalItem_ = toolbar_->addAction(QStringLiteral("General"), this, &PrefsWindowController::showGeneral);
    appearanceItem_ =
        toolbar_->addAction(QStringLiteral("Appearance"), this, &PrefsWindowController::showAppearance);
    advancedItem_ =
        toolbar_->addAction(QStringLiteral("Advanced"), this, &PrefsWindowController::showAdvanced);
    for (QAction* item : {generalItem_, appearanceItem_, advancedItem_}) {
        item->setCheckable(true);
        group->addAction(item);
    }
    addSpring();

    generalView = makeGeneralPane();
    appearanceView = makeAppearancePane();
    advancedView = makeAdvancedPane();

    const long long iconIndex = settings::appIconIndex().get();
    for (AppIconButton* button : iconButtons()) {
        if (button->iconNumber() == iconIndex) {
            button->selected = true;
            button->refreshSelectionBorder();
        }
    }
    startLanguageLists();
    showGeneral();
}

// ----- Panes

QKeySequenceEdit* PrefsWindowController::makeRecorder(const char* setting, QWidget* parent) {
    auto* recorder = new HotKeyRecorder(parent);
    recorder->setObjectName(QString::fromLatin1(setting));
    showStoredHotKey(recorder, setting);
    // One key combination is a hot key: the first one typed is kept.
    connect(recorder, &QKeySequenceEdit::editingFinished, this, [this, recorder, setting] {
        const QKeySequence typed = recorder->keySequence();
        // The recorder empties itself at the first key it sees, a lone
        // modifier included; only Clear removes a hot key.
        if (typed.isEmpty()) {
            showStoredHotKey(recorder, setting);
            return;
        }
        if (const QString refusal = hotKeyRefusal(typed[0], setting); !refusal.isEmpty()) {
            showStoredHotKey(recorder, setting);
            setHotKeyProblem(refusal);
            return;
        }
        setHotKeyProblem(QString());
        recorder->setKeySequence(QKeySequence(typed[0]));
        platform::StoredShortcut::write(typed[0], setting);
        // The change rebinds the hot keys on the main queue; this runs after.
        QPointer<PrefsWindowController> weakSelf(this);
        platform::Dispatch::main().async([weakSelf, setting, combination = typed[0]] {
            if (weakSelf) {
                weakSelf->showBindingOutcome(setting, combination);
            }
        });
    });
    return recorder;
}

void PrefsWindowController::showBindingOutcome(const char* setting, QKeyCombination combination) {
    const HotKeyBindings* latest = hotKeyBindings ? hotKeyBindings() : nullptr;
    if (latest == nullptr) {
        return;
    }
    const HotKeyBindings& bindings = *latest;
    const auto outcome = bindings.find(setting);
    if (outcome != bindings.end() &&
        outcome->second == platform::HotKeyBinder::BindResult::TakenByAnotherProgram) {
        setHotKeyProblem(QStringLiteral("%1 is used by another program: choose another combination.")
                             .arg(QKeySequence(combination).toString(QKeySequence::NativeText)));
    }
}

void PrefsWindowController::setHotKeyProblem(const QString& problem) {
    hotKeyProblem->setText(problem);
    hotKeyProblem->setVisible(!problem.isEmpty());
    fitWindowToPane();
}

QWidget* PrefsWindowController::makeGeneralPane() {
    // The window's child from the start, shown only while chosen.
    auto* pane = new QWidget(this);
    pane->hide();
    auto* layout = new QFormLayout(pane);
    layout->addRow(settingCheckBox(QStringLiteral("Bring the window forward when Scrivloom is activated"),
                                   settings::showOnActivate(), pane));
    layout->addRow(settingCheckBox(QStringLiteral("Hide the window when another program is activated"),
                                   settings::hideOnDeactivate(), pane));
    layout->addRow(
        settingCheckBox(QStringLiteral("Play no sound effects"), settings::disableSoundEffects(), pane));
    const std::vector<std::pair<QString, ResultAction>> actions = {
        {QStringLiteral("Replace the text"), ResultAction::Replace},
        {QStringLiteral("Copy to the clipboard"), ResultAction::CopyToClipboard},
        {QStringLiteral("Insert after the text"), ResultAction::InsertAfter},
        {QStringLiteral("Insert before the text"), ResultAction::InsertBefore}};
    layout->addRow(
        QStringLiteral("Command results:"),
        settingPopup<ResultAction>(actions, settings::defaultAction().key(), CommandRunner::defaultAction(),
                                   pane, [](const ResultAction& value) {
                                       settings::defaultAction().set(static_cast<std::int64_t>(value));
                                   }));

    hotKeyNotice = new QLabel(pane);
    hotKeyNotice->setWordWrap(true);
    const platform::HotKeyBinder& binder = platform::HotKeyBinder::shared();
    hotKeyNotice->setText(binder.unavailableReason());
    hotKeyNotice->setVisible(!binder.isAvailable());
    layout->addRow(hotKeyNotice);

    hotKeyProblem = new QLabel(pane);
    hotKeyProblem->setWordWrap(true);
    hotKeyProblem->hide();
    QKeySequenceEdit** const fields[] = {&showShortcutKeyView, &screenshotShortcutKeyView,
                                         &clipboardShortcutKeyView};
    for (std::size_t index = 0; index < std::size(fields); ++index) {
        const char* setting = hotKeyName(index);
        const char* title = kHotKeyTitles[index];
        QKeySequenceEdit** const field = fields[index];
        *field = makeRecorder(setting, pane);
        auto* row = new QHBoxLayout;
        row->addWidget(*field);
        auto* clear = new QToolButton(pane);
        clear->setText(QStringLiteral("Clear"));
        clear->setObjectName(QString::fromLatin1(setting) + QStringLiteral("Clear"));
        QKeySequenceEdit* recorder = *field;
        connect(clear, &QToolButton::clicked, recorder, [recorder, setting = setting] {
            recorder->clear();
            platform::StoredShortcut::write(std::nullopt, setting);
        });
        row->addWidget(clear);
        if (setting == settings::transformClipboardShortcut().key()) {
            row->addWidget(helpButton(pane, [this] { openTransformClipboardHelp(); }));
        }
        layout->addRow(QString::fromUtf8(title) + u':', row);
    }
    layout->addRow(hotKeyProblem);
    return pane;
}

QWidget* PrefsWindowController::makeAppearancePane() {
    // The window's child from the start, shown only while chosen.
    auto* pane = new QWidget(this);
    pane->hide();
    auto* layout = new QFormLayout(pane);
    const std::vector<std::pair<QString, std::string>> appearances = {
        {QStringLiteral("As the system"), "system"},
        {QStringLiteral("Light"), "light"},
        {QStringLiteral("Dark"), "dark"}};
    layout->addRow(QStringLiteral("Appearance:"),
                   settingPopup<std::string>(appearances, settings::color().key(), appearanceInForce(), pane,
                                             [](const std::string& value) {
                                                 settings::color().set(value);
                                                 if (value == "light") {
                                                     platform::ApplicationControl::setAppearance(
                                                         platform::ApplicationControl::Appearance::Light);
                                                 } else if (value == "dark") {
                                                     platform::ApplicationControl::setAppearance(
                                                         platform::ApplicationControl::Appearance::Dark);
                                                 } else {
                                                     platform::ApplicationControl::followSystemAppearance();
                                                 }
                                             }));

    iconStackView = new QWidget(pane);
    auto* rows = new QVBoxLayout(iconStackView);
    rows->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* row = nullptr;
    for (int number = 1; number <= Docker::kIconCount; ++number) {
        if ((number - 1) % kIconsPerRow == 0) {
            row = new QHBoxLayout;
            rows->addLayout(row);
        }
        auto* button = new AppIconButton(number, iconStackView);
        button->setIcon(Docker::iconImage(number));
        button->setIconSize(QSize(40, 40));
        button->setToolTip(QStringLiteral("Icon %1").arg(number));
        connect(button, &AppIconButton::clicked, this, [this, button] { iconChanged(button); });
        row->addWidget(button);
    }
    layout->addRow(QStringLiteral("Application icon:"), iconStackView);
    return pane;
}

QWidget* PrefsWindowController::makeAdvancedPane() {
    // The window's child from the start, shown only while chosen.
    auto* pane = new QWidget(this);
    pane->hide();
    auto* layout = new QFormLayout(pane);

    ocrLanguagePopupButton = new QComboBox(pane);
    ocrLanguagePopupButton->setObjectName(QString::fromStdString(settings::ocrLanguage().key()));
    connect(ocrLanguagePopupButton, &QComboBox::activated, this, &PrefsWindowController::languageChanged);
    layout->addRow(QStringLiteral("Text recognition language:"), ocrLanguagePopupButton);

    audioLanguagePopupButton = new QComboBox(pane);
    audioLanguagePopupButton->setObjectName(QString::fromStdString(settings::audioLanguage().key()));
    connect(audioLanguagePopupButton, &QComboBox::activated, this,
            &PrefsWindowController::audioLanguageChanged);
    auto* audioRow = new QHBoxLayout;
    audioRow->addWidget(audioLanguagePopupButton, 1);
    audioRow->addWidget(helpButton(pane, [this] { showAudioLangHelp(); }));
    layout->addRow(QStringLiteral("Transcription language:"), audioRow);

    layout->addRow(settingCheckBox(QStringLiteral("Offer other programs' services in the command palette"),
                                   settings::offerThirdPartyServices(), pane));
    // The services are gathered once, as the application starts: turned on,
    // the setting would seem to do nothing until then.
    auto* servicesNote = new QLabel(
        QStringLiteral("Services are gathered as Scrivloom starts: a change here shows from the next start."),
        pane);
    servicesNote->setWordWrap(true);
    layout->addRow(servicesNote);

    // The note's copy lives in a folder that another program (a file sync
    // service, a shared drive) keeps in step between computers.
    layout->addRow(settingCheckBox(QStringLiteral("Keep the note in step through the sync folder"),
                                   settings::userSyncEnabled(), pane));
    syncFolderLabel = new QLabel(pane);
    syncFolderLabel->setObjectName(QString::fromStdString(settings::syncFolderPath().key()));
    syncFolderLabel->setWordWrap(true);
    showSyncFolder();
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(syncFolderLabel, 1);
    folderRow->addWidget(namedButton(QStringLiteral("Choose\u2026"), "chooseSyncFolder", pane,
                                     [this] { chooseSyncFolder(); }));
    layout->addRow(QStringLiteral("Sync folder:"), folderRow);

    parleyKeyField = new QLineEdit(pane);
    parleyKeyField->setObjectName(QStringLiteral("parleyKeyField"));
    parleyKeyField->setEchoMode(QLineEdit::Password);
    parleyKeyField->setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(parleyKeyField, &QLineEdit::editingFinished, this, &PrefsWindowController::parleyKeyEntered);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(parleyKeyField, 1);
    removeParleyKeyButton_ =
        namedButton(QStringLiteral("Remove Key"), "removeParleyKey", pane, [this] { removeParleyKey(); });
    // Offered once a key is known to be there.
    removeParleyKeyButton_->setEnabled(false);
    keyRow->addWidget(removeParleyKeyButton_);
    keyRow->addWidget(helpButton(pane, [this] { showParleyHelp(); }));
    layout->addRow(QStringLiteral("AI service key:"), keyRow);
    parleyKeyStatus = new QLabel(pane);
    parleyKeyStatus->setWordWrap(true);
    cancelKeychainWaitButton = namedButton(QStringLiteral("Cancel"), "cancelKeychainWait", pane, [this] {
        stopWaitingForKeychain(QStringLiteral("Stopped waiting for the keyring."));
    });
    cancelKeychainWaitButton->hide();
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(parleyKeyStatus, 1);
    statusRow->addWidget(cancelKeychainWaitButton, 0, Qt::AlignTop);
    layout->addRow(QString(), statusRow);
    refreshParleyKeyStatus();

    auto* host = new QLineEdit(QString::fromStdString(parleyHost()), pane);
    host->setObjectName(QString::fromStdString(settings::parleyHost().key()));
    host->setPlaceholderText(QString::fromStdString(parleyHost()));
    connect(host, &QLineEdit::editingFinished, host,
            [host] { settings::parleyHost().set(host->text().trimmed().toStdString()); });
    layout->addRow(QStringLiteral("AI service host:"), host);
    return pane;
}

void PrefsWindowController::showGeneral() {
    generalItem_->setChecked(true);
    showPane(generalView);
}

void PrefsWindowController::showAppearance() {
    appearanceItem_->setChecked(true);
    showPane(appearanceView);
}

void PrefsWindowController::showAdvanced() {
    advancedItem_->setChecked(true);
    showPane(advancedView);
}

void PrefsWindowController::showPane(QWidget* pane) {
    if (pane == currentView_) {
        return;
    }
    if (currentView_) {
        // Kept (as the window's child) for the next time it is chosen.
        QWidget* previous = takeCentralWidget();
        previous->setParent(this);
        previous->hide();
    }
    currentView_ = pane;
    setCentralWidget(pane);
    pane->show();
    fitWindowToPane();
}

// Called again whenever a label of the pane changes its text: a window kept at
// the pane's earlier size would cut the new text off and squeeze the rows.
void PrefsWindowController::fitWindowToPane() {
    if (!currentView_) {
        return;
    }
    // A row's own layout (the key field beside its buttons) keeps the size
    // hint it had when the pane was last laid out, so a field that has just
    // grown would be measured at its old width.
    if (QLayout* layout = currentView_->layout()) {
        layout->activate();
    }
    const QRect frame = frameGeometry();
    const QSize paneSize = currentView_->sizeHint().expandedTo(currentView_->minimumSizeHint());
    const int width = std::max(paneSize.width(), toolbar_->sizeHint().width());
    // Wrapped labels need more height at a narrower width than their own hint.
    const int paneHeight = currentView_->hasHeightForWidth()
                               ? std::max(paneSize.height(), currentView_->heightForWidth(width))
                               : paneSize.height();
    const QSize size(width, paneHeight + toolbar_->sizeHint().height());
    setFixedSize(size);
    // The pane buttons along the top stay under the pointer that clicked
    // one: the frame keeps its top edge and its middle across (the buttons
    // sit in the middle of the bar). Placing the frame, not the inside,
    // keeps the decoration from adding up at each change of pane.
    if (isVisible()) {
        const QMargins decoration = platform::decorationOf(*this);
        platform::setWindowFrame(
            *this, platform::frameHungFrom(frame, size.grownBy(decoration), platform::availableAreaOf(this)),
            decoration);
    }
}

// ----- Application icon

std::vector<AppIconButton*> PrefsWindowController::iconButtons() const {
    std::vector<AppIconButton*> buttons;
    if (iconStackView == nullptr) {
        return buttons;
    }
    auto* rows = qobject_cast<QVBoxLayout*>(iconStackView->layout());
    for (int rowIndex = 0; rows != nullptr && rowIndex < rows->count(); ++rowIndex) {
        auto* row = qobject_cast<QHBoxLayout*>(rows->itemAt(rowIndex)->layout());
        for (int index = 0; row != nullptr && index < row->count(); ++index) {
            if (auto* button = qobject_cast<AppIconButton*>(row->itemAt(index)->widget())) {
                buttons.push_back(button);
            }
        }
    }
    return buttons;
}

void PrefsWindowController::iconChanged(AppIconButton* sender) {
    if (sender == nullptr) {
        return;
    }
    for (AppIconButton* button : iconButtons()) {
        button->selected = false;
        button->refreshSelectionBorder();
    }
    sender->selected = true;
    sender->refreshSelectionBorder();
    Docker::setIcon(sender->iconNumber());
    settings::appIconIndex().set(sender->iconNumber());
}

// ----- Languages

void PrefsWindowController::startLanguageLists() {
    languageCodes.clear();
    ocrLanguagePopupButton->clear();
    audioLanguageCodes.clear();
    audioLanguagePopupButton->clear();
    QPointer<PrefsWindowController> weakSelf(this);
    platform::Dispatch::global().async([weakSelf, sources = sources_] {
        // Each list is handed over as soon as it is ready.
        const auto recognition = namedLanguages(sources.recognitionLanguages ? sources.recognitionLanguages()
                                                                             : std::vector<std::string>());
        platform::Dispatch::main().async([weakSelf, recognition] {
            if (weakSelf) {
                weakSelf->fillPopup(weakSelf->ocrLanguagePopupButton, weakSelf->languageCodes, recognition,
                                    settings::ocrLanguage());
            }
        });
        const auto transcription = namedLanguages(
            sources.transcriptionLanguages ? sources.transcriptionLanguages() : std::vector<std::string>());
        platform::Dispatch::main().async([weakSelf, transcription] {
            if (weakSelf) {
                weakSelf->fillPopup(weakSelf->audioLanguagePopupButton, weakSelf->audioLanguageCodes,
                                    transcription, settings::audioLanguage());
            }
        });
    });
}

void PrefsWindowController::fillPopup(QComboBox* popup, QStringList& codes,
                                      const std::vector<std::pair<QString, QString>>& pairs,
                                      const StringSetting& setting) {
    const std::string storedSetting = setting.get().value_or("");
    const QString stored = QString::fromStdString(storedSetting.empty() ? "en-US" : storedSetting);
    int selected = 0;
    bool listed = false;
    for (const auto& [code, name] : pairs) {
        codes.append(code);
        popup->addItem(name);
        if (code == stored) {
            selected = popup->count() - 1;
            listed = true;
        }
    }
    // Recognition asks for the stored language even when it is not installed;
    // showing another one would hide why it fails.
    if (!listed && !storedSetting.empty()) {
        const QString name = localizedLanguageName(stored);
        codes.append(stored);
        popup->addItem((name.isEmpty() ? stored : name) + QStringLiteral(" (not installed)"));
        selected = popup->count() - 1;
    }
    if (popup->count() > 0) {
        popup->setCurrentIndex(selected);
    }
}

void PrefsWindowController::languageChanged() {
    const int index = ocrLanguagePopupButton->currentIndex();
    if (index >= 0 && index < languageCodes.size()) {
        settings::ocrLanguage().set(languageCodes[index].toStdString());
    }
}

void PrefsWindowController::audioLanguageChanged() {
    const int index = audioLanguagePopupButton->currentIndex();
    if (index >= 0 && index < audioLanguageCodes.size()) {
        settings::audioLanguage().set(audioLanguageCodes[index].toStdString());
    }
}

// ----- The AI service key

void PrefsWindowController::parleyKeyEntered() {
    const QString typed = parleyKeyField->text().trimmed();
    if (typed.isEmpty() || parleyKeyField->isReadOnly()) {
        return;
    }
    // Kept in the field only while the keychain has not taken it, so that the
    // user can try again without pasting it anew; not editable meanwhile, so
    // that what is cleared is what was stored.
    parleyKeyField->setReadOnly(true);
    parleyKeyStatus->setText(QStringLiteral("Looking for a place to keep the key\u2026"));
    // Which keychain there is may take a question on the session bus.
    auto storage = std::make_shared<platform::KeychainStorage>();
    runKeychainJob(
        [storage] {
            *storage = platform::Keychain::standard()->storage();
            return platform::KeychainStatus::Success;
        },
        [this, typed, storage](platform::KeychainStatus) {
            parleyKeyStorage_ = *storage;
            if (storage->encrypted) {
                storeParleyKey(typed);
            } else {
                askToStoreParleyKeyUnencrypted(typed);
            }
        });
}

// A key in a file that is only encoded is readable by every program the
// person runs: it is stored so only when they said yes, and "no" is what
// Return and Escape answer.
void PrefsWindowController::askToStoreParleyKeyUnencrypted(const QString& key) {
    const platform::Alert question{
        QStringLiteral("Store the key in a file that is not encrypted?"),
        QStringLiteral("No keyring (Secret Service) answers on this desktop, so the key can only be kept in "
                       "the file \"%1\". Only you can open that file, but the key is not encrypted in it: "
                       "any program you run can read it.")
            .arg(QString::fromStdString(parleyKeyStorage_.file.string())),
        {QStringLiteral("Don't Store"), QStringLiteral("Store in File")},
        0};
    QPointer<PrefsWindowController> weakSelf(this);
    platform::AlertPresenter::current().beginSheet(question, this, [weakSelf, key](int answer) {
        if (!weakSelf) {
            return;
        }
        if (answer == 1) {
            weakSelf->storeParleyKey(key);
            return;
        }
        weakSelf->parleyKeyField->setReadOnly(false);
        weakSelf->parleyKeyField->clear();
        weakSelf->showParleyKeyStatus(std::nullopt, QStringLiteral("The key was not stored."));
    });
}

void PrefsWindowController::storeParleyKey(const QString& key) {
    parleyKeyStatus->setText(QStringLiteral("Storing the key %1\u2026").arg(parleyKeyPlace()));
    runKeychainJob(
        [key = key.toStdString()] {
            return setParleyKey(key) ? platform::KeychainStatus::Success : platform::KeychainStatus::Failure;
        },
        [this](platform::KeychainStatus status) {
            parleyKeyField->setReadOnly(false);
            if (status != platform::KeychainStatus::Success) {
                showParleyKeyStatus(std::nullopt,
                                    QStringLiteral("The key could not be stored %1.").arg(parleyKeyPlace()));
                return;
            }
            parleyKeyField->clear();
            refreshParleyKeyStatus();
        });
}

QString PrefsWindowController::parleyKeyPlace() const {
    if (parleyKeyStorage_.encrypted) {
        return QStringLiteral("in the desktop's keyring");
    }
    return QStringLiteral("in the file \"%1\", not encrypted")
        .arg(QString::fromStdString(parleyKeyStorage_.file.string()));
}

void PrefsWindowController::removeParleyKey() {
    parleyKeyField->clear();
    runKeychainJob(
        [] {
            return setParleyKey(std::string()) ? platform::KeychainStatus::Success
                                               : platform::KeychainStatus::Failure;
        },
        [this](platform::KeychainStatus status) {
            if (status != platform::KeychainStatus::Success) {
                showParleyKeyStatus(std::nullopt, QStringLiteral("The key could not be removed."));
                return;
            }
            refreshParleyKeyStatus();
        });
}

void PrefsWindowController::refreshParleyKeyStatus() {
    parleyKeyStatus->setText(QStringLiteral("Looking for a stored key\u2026"));
    auto storage = std::make_shared<platform::KeychainStorage>();
    runKeychainJob(
        [storage] {
            *storage = platform::Keychain::standard()->storage();
            // Only whether there is a key is shown, never the key itself.
            std::string key;
            const auto status = readParleyKey(key);
            std::fill(key.begin(), key.end(), '\0');
            return status;
        },
        [this, storage](platform::KeychainStatus status) {
            parleyKeyStorage_ = *storage;
            if (status == platform::KeychainStatus::Failure) {
                showParleyKeyStatus(
                    std::nullopt,
                    QStringLiteral("The stored key could not be read. If your keyring is locked, unlock "
                                   "it and open Settings again."));
                return;
            }
            showParleyKeyStatus(status == platform::KeychainStatus::Success, QString());
        });
}

void PrefsWindowController::showParleyKeyStatus(std::optional<bool> stored, const QString& problem) {
    if (stored) {
        parleyKeyStored_ = *stored;
    }
    removeParleyKeyButton_->setEnabled(parleyKeyStored_);
    const QString placeholder = parleyKeyStored_
                                    ? QStringLiteral("A key is stored; type a new one to replace it")
                                    : QStringLiteral("Paste your key here");
    parleyKeyField->setPlaceholderText(placeholder);
    // A field narrower than its placeholder cuts the hint off mid-word.
    QStyleOptionFrame frame;
    frame.initFrom(parleyKeyField);
    frame.lineWidth =
        parleyKeyField->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, parleyKeyField);
    const QFontMetrics metrics = parleyKeyField->fontMetrics();
    const QSize text(metrics.horizontalAdvance(placeholder) + 2 * kLineEditTextMargin, metrics.height());
    parleyKeyField->setMinimumWidth(
        parleyKeyField->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, parleyKeyField).width());
    parleyKeyStatus->setText(!problem.isEmpty() ? problem
                             : parleyKeyStored_ ? QStringLiteral("A key is stored %1.").arg(parleyKeyPlace())
                                                : QStringLiteral("No key is stored."));
    fitWindowToPane();
}

void PrefsWindowController::runKeychainJob(std::function<platform::KeychainStatus()> job,
                                           std::function<void(platform::KeychainStatus)> done) {
    const int wait = ++keychainWait_;
    waitingForKeychain_ = true;
    cancelKeychainWaitButton->show();
    QPointer<PrefsWindowController> weakSelf(this);
    // A keyring whose unlock prompt went unseen never answers: the window
    // stops waiting rather than say "Storing…" for ever.
    platform::Dispatch::main().asyncAfter(kKeychainPatience, [weakSelf, wait] {
        if (weakSelf && weakSelf->waitingForKeychain_ && weakSelf->keychainWait_ == wait) {
            weakSelf->stopWaitingForKeychain(
                QStringLiteral("The keyring did not answer within %1 seconds. If it asks to be unlocked, "
                               "unlock it and try again.")
                    .arg(static_cast<int>(kKeychainPatience)));
        }
    });
    keychainQueue_->async([weakSelf, wait, job = std::move(job), done = std::move(done)] {
        const auto status = job();
        platform::Dispatch::main().async([weakSelf, wait, done, status] {
            if (!weakSelf) {
                return;
            }
            if (!weakSelf->waitingForKeychain_) {
                // An answer the window stopped waiting for: what the
                // keyring holds now is shown instead.
                weakSelf->refreshParleyKeyStatus();
                return;
            }
            if (weakSelf->keychainWait_ != wait) {
                return;
            }
            weakSelf->waitingForKeychain_ = false;
            weakSelf->cancelKeychainWaitButton->hide();
            done(status);
        });
    });
}

void PrefsWindowController::stopWaitingForKeychain(const QString& problem) {
    if (!waitingForKeychain_) {
        return;
    }
    waitingForKeychain_ = false;
    cancelKeychainWaitButton->hide();
    parleyKeyField->setReadOnly(false);
    showParleyKeyStatus(std::nullopt, problem);
}

// ----- Sync

void PrefsWindowController::chooseSyncFolder() {
    QPointer<PrefsWindowController> weakSelf(this);
    platform::FilePanelPresenter::current().beginOpenPanel(
        {QStringLiteral("Choose the folder that keeps the note in step"), QStringLiteral("Choose"), true},
        this, [weakSelf](std::optional<QString> path) {
            if (!path) {
                return;
            }
            settings::syncFolderPath().set(QFileInfo(*path).absoluteFilePath().toStdString());
            if (weakSelf) {
                weakSelf->showSyncFolder();
            }
        });
}

void PrefsWindowController::showSyncFolder() {
    const std::string folder = settings::syncFolderPath().get().value_or("");
    syncFolderLabel->setText(folder.empty() ? QStringLiteral("None chosen") : QString::fromStdString(folder));
    fitWindowToPane();
}

// ----- Help pages

void PrefsWindowController::openTransformClipboardHelp() {
    platform::Workspace::shared().openURL(QUrl(QString::fromLatin1(kTransformClipboardHelpPage)));
}

void PrefsWindowController::showAudioLangHelp() {
    platform::Workspace::shared().openURL(QUrl(QString::fromLatin1(kAudioLanguageHelpPage)));
}

void PrefsWindowController::showParleyHelp() {
    platform::Workspace::shared().openURL(QUrl(QString::fromLatin1(kParleyHelpPage)));
}

}  // namespace scrivloom
