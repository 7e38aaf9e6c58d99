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

namespace scrivloom {

namespace {

// Shows the action of `selector` under `title`, with `shortcut`.
QAction* addItem(QMenu& menu, const QString& title, const std::string& selector, const MenuSources& delegate,
                 const QKeySequence& shortcut = {}) {
    QAction* item = delegate.actions().action(selector);
    item->setText(title);
    item->setShortcut(shortcut);
    menu.addAction(item);
    return item;
}

// The registry keeps the items current, not the menu as it opens: a greyed
// item's key is dead, so an item must be greyed exactly while its action
// cannot act, menu open or not. Only what the items need of this machine,
// which changes without a word, is asked again as the menu opens. A greyed
// item's tooltip says why it cannot act.
QMenu* shownWithReasons(QMenu* menu, const MenuSources& delegate) {
    menu->setToolTipsVisible(true);
    const ActionRegistry& actions = delegate.actions();
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&actions] { actions.recheckMachine(); });
    return menu;
}

QMenu* addMenu(QMenuBar& menuBar, const QString& title, const MenuSources& delegate) {
    return shownWithReasons(menuBar.addMenu(title), delegate);
}

QMenu* addMenu(QMenu& parent, const QString& title, const MenuSources& delegate) {
    return shownWithReasons(parent.addMenu(title), delegate);
}

void buildFileMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, QObject::tr("&File"), delegate);
    addItem(*menu, QObject::tr("New Text"), selectors::kNewText, delegate, QKeySequence::New);
    addItem(*menu, QObject::tr("Export Text…"), selectors::kExportText, delegate, QKeySequence::SaveAs);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Open Image File…"), selectors::kOpenImageFile, delegate);
    addItem(*menu, QObject::tr("Open Audio File…"), selectors::kOpenAudioFile, delegate);
    addItem(*menu, QObject::tr("Reveal Voice Memos Recordings"), selectors::kRevealAppleVoiceMemos, delegate);
    addItem(*menu, QObject::tr("Capture Text From Screen"), selectors::kOCRScreen, delegate);
    menu->addSeparator();
    QAction* settings = addItem(*menu, QObject::tr("Settings…"), selectors::kShowPreferencesWindow, delegate);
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
    QAction* quit =
        addItem(*menu, QObject::tr("Quit Scrivloom"), selectors::kTerminate, delegate, QKeySequence::Quit);
    // From every window of the application, not only the main one: the
    // history list is a popup that takes the keyboard while it is open.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);
}

void buildEditMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, QObject::tr("&Edit"), delegate);
    // A focused text field takes these keys itself, before any shortcut;
    // the items carry them for where no field does, and to show them.
    addItem(*menu, QObject::tr("Undo"), selectors::kUndo, delegate, QKeySequence::Undo);
    addItem(*menu, QObject::tr("Redo"), selectors::kRedo, delegate, QKeySequence::Redo);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Cut"), selectors::kCut, delegate, QKeySequence::Cut);
    addItem(*menu, QObject::tr("Copy"), selectors::kCopy, delegate, QKeySequence::Copy);
    addItem(*menu, QObject::tr("Paste"), selectors::kPaste, delegate, QKeySequence::Paste);
    addItem(*menu, QObject::tr("Select All"), selectors::kSelectAll, delegate, QKeySequence::SelectAll);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Repeat"), selectors::kRepeatLastCommand, delegate,
            QKeySequence(Qt::CTRL | Qt::Key_R));
    addItem(*menu, QObject::tr("Quick Command…"), selectors::kQuickCommand, delegate,
            QKeySequence(Qt::CTRL | Qt::Key_K));
    addItem(*menu, QObject::tr("Transform Clipboard…"), selectors::kQuickClipboardAction, delegate);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Copy All"), selectors::kCopyAll, delegate,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    addItem(*menu, QObject::tr("Paste After Each Line"), selectors::kPasteAfterEachLine, delegate);
    addItem(*menu, QObject::tr("Paste Before Each Line"), selectors::kPasteBeforeEachLine, delegate);
    addItem(*menu, QObject::tr("Send to Drafts"), selectors::kExportToDrafts, delegate);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Select Line"), selectors::kSelectCurrentLine, delegate);
    addItem(*menu, QObject::tr("Select Word"), selectors::kSelectCurrentWord, delegate);
    addItem(*menu, QObject::tr("Select Paragraph"), selectors::kSelectCurrentParagraph, delegate);
    addItem(*menu, QObject::tr("Go to Line…"), selectors::kGoToLineNumber, delegate,
            QKeySequence(Qt::CTRL | Qt::Key_L));
    menu->addSeparator();
    QMenu* results = addMenu(*menu, QObject::tr("Apply Results"), delegate);
    addItem(*results, QObject::tr("Replace Text"), selectors::kSetDefaultReplace, delegate);
    addItem(*results, QObject::tr("Copy to Clipboard"), selectors::kSetDefaultCopy, delegate);
    addItem(*results, QObject::tr("Insert After"), selectors::kSetDefaultAppend, delegate);
    addItem(*results, QObject::tr("Insert Before"), selectors::kSetDefaultPrepend, delegate);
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

void buildCommandMenus(QMenuBar& menuBar, MenuSources& delegate) {
    for (const MenuGroup group : menuGroups()) {
        QMenu* menu = addMenu(menuBar, withKeyboardLetter(menuGroupTitle(group)), delegate);
        for (const Action& action : actionTable()) {
            if (action.menu == group) {
                addItem(*menu, shownTitle(action), action.selector, delegate);
            }
        }
    }
}

void buildScriptsMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, withKeyboardLetter(ScriptActions::kScriptsMenuTitle), delegate);
    QPointer<ScriptActions> scripts(&delegate.scripts());
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, scripts] {
        if (scripts) {
            scripts->rebuildScriptsMenu(*menu);
        }
    });
    // Built once now as well, so that its keys work before it first opens.
    delegate.scripts().rebuildScriptsMenu(*menu);
}

void buildViewMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, QObject::tr("&View"), delegate);
    addItem(*menu, QObject::tr("Wrap Lines"), selectors::kToggleWrapLines, delegate);
    addItem(*menu, QObject::tr("Line Numbers"), selectors::kToggleLineNumbers, delegate);
    addItem(*menu, QObject::tr("Invisible Characters"), selectors::kToggleInvisibleCharacters, delegate);
    menu->addSeparator();
    QAction* bigger =
        addItem(*menu, QObject::tr("Increase Font Size"), selectors::kIncreaseFontSize, delegate);
    // Control with "=" as well: on most layouts "+" is a shifted "=", and
    // people press the key without Shift.
    bigger->setShortcuts(QKeySequence::keyBindings(QKeySequence::ZoomIn)
                         << QKeySequence(Qt::CTRL | Qt::Key_Equal));
    addItem(*menu, QObject::tr("Decrease Font Size"), selectors::kDecreaseFontSize, delegate,
            QKeySequence::ZoomOut);
    addItem(*menu, QObject::tr("Default Font Size"), selectors::kDefaultFontSize, delegate,
            QKeySequence(Qt::CTRL | Qt::Key_0));
}

void buildWindowMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, QObject::tr("&Window"), delegate);
    addItem(*menu, QObject::tr("Float on Top"), selectors::kToggleWindowFloat, delegate);
    addItem(*menu, QObject::tr("Link Mode"), selectors::kToggleLinkMode, delegate);
    addItem(*menu, QObject::tr("Show/Hide Info"), selectors::kToggleInfoSidebar, delegate);
    addItem(*menu, QObject::tr("Rearrange Text"), selectors::kRearrangeText, delegate);
    addItem(*menu, QObject::tr("Cancel Rearranging"), selectors::kCancelReorder, delegate);
    addItem(*menu, QObject::tr("Pipeline Editor"), selectors::kShowPipelineEditor, delegate);
}

void buildHelpMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, QObject::tr("&Help"), delegate);
    addItem(*menu, QObject::tr("Scrivloom Help"), selectors::kHelpMenuSelected, delegate,
            QKeySequence::HelpContents);
    addItem(*menu, QObject::tr("Acknowledgements"), selectors::kAcknowledgementsSelected, delegate);
    menu->addSeparator();
    addItem(*menu, QObject::tr("Check for Updates…"), selectors::kCheckForUpdates, delegate);
    menu->addSeparator();
    addItem(*menu, QObject::tr("About Scrivloom"), selectors::kAbout, delegate);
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

void buildMainMenu(QMenuBar& menuBar, MenuSources& delegate) {
    buildFileMenu(menuBar, delegate);
    buildEditMenu(menuBar, delegate);
    buildViewMenu(menuBar, delegate);
    buildCommandMenus(menuBar, delegate);
    buildScriptsMenu(menuBar, delegate);
    buildWindowMenu(menuBar, delegate);
    buildHelpMenu(menuBar, delegate);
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
