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
#include <memory>

#include "Application/Editor/EditorSelectors.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/MenuItemText.h"
#include "Application/Shell/ScriptActions.h"
#include "Application/Shell/Selectors.h"

namespace scrivloom {

namespace {

// Shows the action of `selector`, under the title and with the keys its
// statement gives it.
void addItem(QMenu& menu, const std::string& selector, const MenuSources& delegate) {
    menu.addAction(delegate.actions().action(selector));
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
    addItem(*menu, selectors::kNewText, delegate);
    addItem(*menu, selectors::kExportText, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kOpenImageFile, delegate);
    addItem(*menu, selectors::kOpenAudioFile, delegate);
    addItem(*menu, selectors::kRevealAppleVoiceMemos, delegate);
    addItem(*menu, selectors::kOCRScreen, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kShowPreferencesWindow, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kTerminate, delegate);
}

void buildEditMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, QObject::tr("&Edit"), delegate);
    addItem(*menu, selectors::kUndo, delegate);
    addItem(*menu, selectors::kRedo, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kCut, delegate);
    addItem(*menu, selectors::kCopy, delegate);
    addItem(*menu, selectors::kPaste, delegate);
    addItem(*menu, selectors::kSelectAll, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kRepeatLastCommand, delegate);
    addItem(*menu, selectors::kQuickCommand, delegate);
    addItem(*menu, selectors::kQuickClipboardAction, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kCopyAll, delegate);
    addItem(*menu, selectors::kPasteAfterEachLine, delegate);
    addItem(*menu, selectors::kPasteBeforeEachLine, delegate);
    addItem(*menu, selectors::kExportToDrafts, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kSelectCurrentLine, delegate);
    addItem(*menu, selectors::kSelectCurrentWord, delegate);
    addItem(*menu, selectors::kSelectCurrentParagraph, delegate);
    addItem(*menu, selectors::kGoToLineNumber, delegate);
    menu->addSeparator();
    QMenu* results = addMenu(*menu, QObject::tr("Apply Results"), delegate);
    addItem(*results, selectors::kSetDefaultReplace, delegate);
    addItem(*results, selectors::kSetDefaultCopy, delegate);
    addItem(*results, selectors::kSetDefaultAppend, delegate);
    addItem(*results, selectors::kSetDefaultPrepend, delegate);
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
                addItem(*menu, action.selector, delegate);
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
    addItem(*menu, selectors::kToggleWrapLines, delegate);
    addItem(*menu, selectors::kToggleLineNumbers, delegate);
    addItem(*menu, selectors::kToggleInvisibleCharacters, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kIncreaseFontSize, delegate);
    addItem(*menu, selectors::kDecreaseFontSize, delegate);
    addItem(*menu, selectors::kDefaultFontSize, delegate);
}

void buildWindowMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, QObject::tr("&Window"), delegate);
    addItem(*menu, selectors::kToggleWindowFloat, delegate);
    addItem(*menu, selectors::kToggleLinkMode, delegate);
    addItem(*menu, selectors::kToggleInfoSidebar, delegate);
    addItem(*menu, selectors::kRearrangeText, delegate);
    addItem(*menu, selectors::kCancelReorder, delegate);
    addItem(*menu, selectors::kShowPipelineEditor, delegate);
}

void buildHelpMenu(QMenuBar& menuBar, MenuSources& delegate) {
    QMenu* menu = addMenu(menuBar, QObject::tr("&Help"), delegate);
    addItem(*menu, selectors::kHelpMenuSelected, delegate);
    addItem(*menu, selectors::kAcknowledgementsSelected, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kCheckForUpdates, delegate);
    menu->addSeparator();
    addItem(*menu, selectors::kAbout, delegate);
}

// Escape closes a menu of the bar but leaves the bar holding the keyboard,
// its title lit, waiting for another menu to be named: the next letter typed
// would go nowhere, and the editing items, asked about a field that has no
// focus, would open greyed. Once the menu is gone and no other opened in its
// place, the bar is told Escape as well, and the keyboard goes back to the
// widget that had it before the menu opened. The bar is asked whether it is
// its window's focus, not whether it has the keyboard now: under load the
// window manager may give the window the keyboard back only after the menu
// closed, and the bar would then take it with the next letters.
void giveKeyboardBackWhenClosed(QMenuBar& menuBar) {
    const QPointer<QMenuBar> weakBar(&menuBar);
    const auto before = std::make_shared<QPointer<QWidget>>();
    for (QAction* title : menuBar.actions()) {
        QMenu* menu = title->menu();
        if (menu == nullptr) {
            continue;
        }
        QObject::connect(menu, &QMenu::aboutToShow, &menuBar, [weakBar, before] {
            QWidget* focus = weakBar != nullptr ? weakBar->window()->focusWidget() : nullptr;
            if (focus != nullptr && focus != weakBar) {
                *before = focus;
            }
        });
        QObject::connect(
            menu, &QMenu::aboutToHide, &menuBar,
            [weakBar, before] {
                if (weakBar == nullptr || weakBar->window()->focusWidget() != weakBar ||
                    QApplication::activePopupWidget() != nullptr) {
                    return;
                }
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(weakBar, &escape);
                if (*before != nullptr && weakBar->window()->focusWidget() == weakBar) {
                    (*before)->setFocus(Qt::MenuBarFocusReason);
                }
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
                    title = shownMenuItemTitle(item.text());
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
