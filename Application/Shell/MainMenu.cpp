#include "Application/Shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <functional>
#include <map>

#include "Application/Editor/EditorSelectors.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/ScriptActions.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/WindowController.h"

namespace scrivloom {

namespace {

// The registry that holds the action of `selector`: the window's for its
// own actions, the delegate's for every other.
const ActionRegistry& ownerOf(const std::string& selector, const MenuSources& delegate,
                              const WindowController& window) {
    return window.actions().action(selector) != nullptr ? window.actions() : delegate.actions();
}

// Shows the action of `selector` under `title`. The editor's own actions
// (its selections, font size, go to line) have none: their item asks the
// window, which hands them to the editor it shows.
QAction* addItem(QMenu& menu, const QString& title, const std::string& selector, MenuSources& delegate,
                 WindowController& window, const QKeySequence& shortcut = {}) {
    QAction* item = ownerOf(selector, delegate, window).action(selector);
    if (item == nullptr) {
        item = new QAction(&menu);
        item->setObjectName(QString::fromStdString(selector));
        QPointer<WindowController> weakWindow(&window);
        QObject::connect(item, &QAction::triggered, item, [weakWindow, selector] {
            if (weakWindow) {
                weakWindow->perform(selector);
            }
        });
    }
    item->setText(title);
    item->setShortcut(shortcut);
    menu.addAction(item);
    return item;
}

void enableItems(QMenu& menu) {
    for (QAction* item : menu.actions()) {
        if (!item->objectName().isEmpty()) {
            item->setEnabled(true);
        }
    }
}

// A disabled item's key is dead as well, so the state that an opening gave
// the items lasts only while the menu is open: closed, every item takes its
// key again, and an action that cannot run then (a repeat before anything
// ran, or while a run is under way) does nothing.
void enableWhileClosed(QMenu& menu) {
    QObject::connect(&menu, &QMenu::aboutToHide, &menu, [&menu] { enableItems(menu); });
}

// Check marks, titles and whether items can act as the menu opens, from
// the window for its own items and from the delegate for everything else.
void validateOnOpen(QMenu& menu, MenuSources& delegate, WindowController& window) {
    QPointer<WindowController> weakWindow(&window);
    // A greyed item's tooltip says why it cannot act.
    menu.setToolTipsVisible(true);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, &delegate, weakWindow] {
        if (!weakWindow) {
            return;
        }
        for (QAction* item : menu.actions()) {
            const std::string selector = item->objectName().toStdString();
            if (selector.empty()) {
                continue;
            }
            showState(*item, ownerOf(selector, delegate, *weakWindow).state(selector));
        }
    });
    enableWhileClosed(menu);
}

void buildFileMenu(QMenuBar& menuBar, MenuSources& delegate, WindowController& window) {
    QMenu* menu = menuBar.addMenu(QObject::tr("&File"));
    addItem(*menu, QObject::tr("New Text"), selectors::kNewText, delegate, window, QKeySequence::New);
    addItem(*menu, QObject::tr("Export Text…"), selectors::kExportText, delegate, window,
            QKeySequence::SaveAs);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Open Image File…"), selectors::kOpenImageFile, delegate, window);
    addItem(*menu, QObject::tr("Open Audio File…"), selectors::kOpenAudioFile, delegate, window);
    addItem(*menu, QObject::tr("Reveal Voice Memos Recordings"), selectors::kRevealAppleVoiceMemos, delegate,
            window);
    addItem(*menu, QObject::tr("Capture Text From Screen"), selectors::kOCRScreen, delegate, window);
    menu->addSeparator();
    QAction* settings =
        addItem(*menu, QObject::tr("Settings…"), selectors::kShowPreferencesWindow, delegate, window);
    // Control with a comma on every desktop, besides what this one's own
    // convention gives, which on several desktops is nothing.
    QList<QKeySequence> settingsKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Preferences)) {
        if (!settingsKeys.contains(key)) {
            settingsKeys.append(key);
        }
    }
    settings->setShortcuts(settingsKeys);
    menu->addSeparator();
    QAction* quit = menu->addAction(QObject::tr("Quit Scrivloom"));
    quit->setShortcut(QKeySequence::Quit);
    // From every window of the application, not only the main one: the
    // history list is a popup that takes the keyboard while it is open.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(
        quit, &QAction::triggered, menu, [&delegate] { delegate.quit(); }, Qt::QueuedConnection);
    validateOnOpen(*menu, delegate, window);
}

void buildEditMenu(QMenuBar& menuBar, MenuSources& delegate, WindowController& window) {
    QMenu* menu = menuBar.addMenu(QObject::tr("&Edit"));
    // A focused text field takes these keys itself, before any shortcut;
    // the items carry them for where no field does, and to show them.
    addItem(*menu, QObject::tr("Undo"), selectors::kUndo, delegate, window, QKeySequence::Undo);
    addItem(*menu, QObject::tr("Redo"), selectors::kRedo, delegate, window, QKeySequence::Redo);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Cut"), selectors::kCut, delegate, window, QKeySequence::Cut);
    addItem(*menu, QObject::tr("Copy"), selectors::kCopy, delegate, window, QKeySequence::Copy);
    addItem(*menu, QObject::tr("Paste"), selectors::kPaste, delegate, window, QKeySequence::Paste);
    addItem(*menu, QObject::tr("Select All"), selectors::kSelectAll, delegate, window,
            QKeySequence::SelectAll);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Repeat"), selectors::kRepeatLastCommand, delegate, window,
            QKeySequence(Qt::CTRL | Qt::Key_R));
    addItem(*menu, QObject::tr("Quick Command…"), selectors::kQuickCommand, delegate, window,
            QKeySequence(Qt::CTRL | Qt::Key_K));
    addItem(*menu, QObject::tr("Transform Clipboard…"), selectors::kQuickClipboardAction, delegate, window);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Copy All"), selectors::kCopyAll, delegate, window,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    addItem(*menu, QObject::tr("Paste After Each Line"), selectors::kPasteAfterEachLine, delegate, window);
    addItem(*menu, QObject::tr("Paste Before Each Line"), selectors::kPasteBeforeEachLine, delegate, window);
    addItem(*menu, QObject::tr("Send to Drafts"), selectors::kExportToDrafts, delegate, window);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Select Line"), selectors::kSelectCurrentLine, delegate, window);
    addItem(*menu, QObject::tr("Select Word"), selectors::kSelectCurrentWord, delegate, window);
    addItem(*menu, QObject::tr("Select Paragraph"), selectors::kSelectCurrentParagraph, delegate, window);
    addItem(*menu, QObject::tr("Go to Line…"), selectors::kGoToLineNumber, delegate, window,
            QKeySequence(Qt::CTRL | Qt::Key_L));
    menu->addSeparator();
    QMenu* results = menu->addMenu(QObject::tr("Apply Results"));
    addItem(*results, QObject::tr("Replace Text"), selectors::kSetDefaultReplace, delegate, window);
    addItem(*results, QObject::tr("Copy to Clipboard"), selectors::kSetDefaultCopy, delegate, window);
    addItem(*results, QObject::tr("Insert After"), selectors::kSetDefaultAppend, delegate, window);
    addItem(*results, QObject::tr("Insert Before"), selectors::kSetDefaultPrepend, delegate, window);
    validateOnOpen(*menu, delegate, window);
    validateOnOpen(*results, delegate, window);
}

// The letter that opens each menu of the bar with Alt, none shared with
// another menu or with File, Edit, View, Window and Help. A menu without a
// letter lets Alt with a letter through to the note.
QString withKeyboardLetter(const QString& title) {
    static const std::map<QString, QChar> letters = {
        {QStringLiteral("Lines"), u'L'},      {QStringLiteral("Case"), u'C'},
        {QStringLiteral("Whitespace"), u't'}, {QStringLiteral("Characters"), u'r'},
        {QStringLiteral("Extract"), u'x'},    {QStringLiteral("Numbers"), u'N'},
        {QStringLiteral("Wrap"), u'p'},       {QStringLiteral("Encode"), u'o'},
        {QStringLiteral("Web"), u'b'},        {QStringLiteral("AI"), u'A'},
        {QStringLiteral("Scripts"), u'S'},
    };
    const auto letter = letters.find(title);
    const qsizetype at = letter != letters.end() ? title.indexOf(letter->second) : -1;
    return at < 0 ? title : QString(title).insert(at, u'&');
}

void buildCommandMenus(QMenuBar& menuBar, MenuSources& delegate, WindowController& window) {
    for (const MenuGroup group : menuGroups()) {
        QMenu* menu = menuBar.addMenu(withKeyboardLetter(menuGroupTitle(group)));
        for (const Action& action : actionTable()) {
            if (action.menu == group) {
                addItem(*menu, shownTitle(action), action.selector, delegate, window);
            }
        }
        validateOnOpen(*menu, delegate, window);
    }
}

void buildScriptsMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = menuBar.addMenu(withKeyboardLetter(ScriptActions::kScriptsMenuTitle));
    QPointer<ScriptActions> scripts(&delegate.scripts());
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, scripts] {
        if (scripts) {
            scripts->rebuildScriptsMenu(*menu);
        }
    });
    // Built once now as well, so that its keys work before it first opens.
    delegate.scripts().rebuildScriptsMenu(*menu);
    enableItems(*menu);
    enableWhileClosed(*menu);
}

void buildViewMenu(QMenuBar& menuBar, MenuSources& delegate, WindowController& window) {
    QMenu* menu = menuBar.addMenu(QObject::tr("&View"));
    addItem(*menu, QObject::tr("Wrap Lines"), selectors::kToggleWrapLines, delegate, window);
    addItem(*menu, QObject::tr("Line Numbers"), selectors::kToggleLineNumbers, delegate, window);
    addItem(*menu, QObject::tr("Invisible Characters"), selectors::kToggleInvisibleCharacters, delegate,
            window);
    menu->addSeparator();
    QAction* bigger =
        addItem(*menu, QObject::tr("Increase Font Size"), selectors::kIncreaseFontSize, delegate, window);
    // Control with "=" as well: on most layouts "+" is a shifted "=", and
    // people press the key without Shift.
    bigger->setShortcuts(QKeySequence::keyBindings(QKeySequence::ZoomIn)
                         << QKeySequence(Qt::CTRL | Qt::Key_Equal));
    addItem(*menu, QObject::tr("Decrease Font Size"), selectors::kDecreaseFontSize, delegate, window,
            QKeySequence::ZoomOut);
    addItem(*menu, QObject::tr("Default Font Size"), selectors::kDefaultFontSize, delegate, window,
            QKeySequence(Qt::CTRL | Qt::Key_0));
    validateOnOpen(*menu, delegate, window);
}

void buildWindowMenu(QMenuBar& menuBar, MenuSources& delegate, WindowController& window) {
    QMenu* menu = menuBar.addMenu(QObject::tr("&Window"));
    addItem(*menu, QObject::tr("Float on Top"), selectors::kToggleWindowFloat, delegate, window);
    addItem(*menu, QObject::tr("Link Mode"), selectors::kToggleLinkMode, delegate, window);
    addItem(*menu, QObject::tr("Show/Hide Info"), selectors::kToggleInfoSidebar, delegate, window);
    addItem(*menu, QObject::tr("Rearrange Text"), selectors::kRearrangeText, delegate, window);
    addItem(*menu, QObject::tr("Cancel Rearranging"), selectors::kCancelReorder, delegate, window);
    addItem(*menu, QObject::tr("Pipeline Editor"), selectors::kShowPipelineEditor, delegate, window);
    validateOnOpen(*menu, delegate, window);
}

void buildHelpMenu(QMenuBar& menuBar, MenuSources& delegate, WindowController& window) {
    QMenu* menu = menuBar.addMenu(QObject::tr("&Help"));
    addItem(*menu, QObject::tr("Scrivloom Help"), selectors::kHelpMenuSelected, delegate, window,
            QKeySequence::HelpContents);
    addItem(*menu, QObject::tr("Acknowledgements"), selectors::kAcknowledgementsSelected, delegate, window);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Check for Updates…"), selectors::kCheckForUpdates, delegate, window);
    menu->addSeparator();
    addItem(*menu, QObject::tr("About Scrivloom"), selectors::kAbout, delegate, window);
    validateOnOpen(*menu, delegate, window);
}

// Escape closes a menu of the bar but leaves the bar holding the keyboard,
// its title lit, waiting for another menu to be named: the next letter typed
// would go nowhere, and the editing items, asked about a field that has no
// focus, would open greyed. Once the menu is gone and no other opened in its
// place, the bar is told Escape as well, which hands the keyboard back to the
// widget that had it before the menu opened.
void giveKeyboardBackWhenClosed(QMenuBar& menuBar) {
    for (QAction* title : menuBar.actions()) {
        QMenu* menu = title->menu();
        if (menu == nullptr) {
            continue;
        }
        QPointer<QMenuBar> weakBar(&menuBar);
        QObject::connect(
            menu, &QMenu::aboutToHide, &menuBar,
            [weakBar] {
                if (weakBar == nullptr || !weakBar->hasFocus() ||
                    QApplication::activePopupWidget() != nullptr) {
                    return;
                }
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(weakBar, &escape);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace

void buildMainMenu(QMenuBar& menuBar, MenuSources& delegate, WindowController& window) {
    buildFileMenu(menuBar, delegate, window);
    buildEditMenu(menuBar, delegate, window);
    buildViewMenu(menuBar, delegate, window);
    buildCommandMenus(menuBar, delegate, window);
    buildScriptsMenu(menuBar, delegate);
    buildWindowMenu(menuBar, delegate, window);
    buildHelpMenu(menuBar, delegate, window);
    giveKeyboardBackWhenClosed(menuBar);
}

namespace {

// Every item of `menu` and of the menus inside it, depth first.
void forEachItem(const QMenu& menu, const std::function<void(QAction&)>& visit) {
    for (QAction* item : menu.actions()) {
        visit(*item);
        if (const QMenu* inner = item->menu()) {
            forEachItem(*inner, visit);
        }
    }
}

void forEachItem(const QMenuBar& menuBar, const std::function<void(QAction&)>& visit) {
    for (const QAction* top : menuBar.actions()) {
        if (const QMenu* menu = top->menu()) {
            forEachItem(*menu, visit);
        }
    }
}

}  // namespace

QAction* menuItem(QMenuBar& menuBar, const std::string& selector) {
    const QString name = QString::fromStdString(selector);
    QAction* found = nullptr;
    forEachItem(menuBar, [&](QAction& item) {
        if (found == nullptr && item.objectName() == name) {
            found = &item;
        }
    });
    return found;
}

std::optional<QString> menuItemWithKey(QKeyCombination combination) {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* menuBar = qobject_cast<QMenuBar*>(widget);
        if (menuBar == nullptr) {
            continue;
        }
        std::optional<QString> title;
        forEachItem(*menuBar, [&](QAction& item) {
            for (const QKeySequence& key : item.shortcuts()) {
                if (!title && key.count() == 1 && key[0] == combination) {
                    title = item.text().remove(u'&');
                }
            }
        });
        if (title) {
            return title;
        }
    }
    return std::nullopt;
}

}  // namespace scrivloom
