#pragma once

#include <QKeyCombination>
#include <QString>
#include <optional>
#include <string>

class QAction;
class QMenuBar;

namespace scrivloom {

class ActionRegistry;
class ScriptActions;

// What the menu bar shows: the application's actions (quitting among
// them) and the scripts of the Scripts menu. The application delegate is
// one; it outlives the menu bar.
class MenuSources {
public:
    virtual ~MenuSources() = default;
    virtual const ActionRegistry& actions() const = 0;
    virtual ScriptActions& scripts() = 0;
};

// Fills the main window's menu bar: File, Edit (with the standard editing
// items, Repeat, the editor's selections and go to line, and the default way
// of applying results), View (the editor's display toggles and font size),
// one menu per command group of the action table, Scripts (rebuilt each time
// it opens), Window and Help.
// Every item is the action of its selector (the object name) in the
// registry of `delegate`, which keeps it current whether a menu is open or not
// (check marks, "Repeat …" titles, items that cannot act now greyed out,
// those whose target this machine lacks with a tooltip that says why).
void buildMainMenu(QMenuBar& menuBar, MenuSources& delegate);

// The menu bar's item that sends `selector`, or null.
QAction* menuItem(QMenuBar& menuBar, const std::string& selector);

// The title of an item of any menu bar of the application whose key is
// `combination` ("Quit Scrivloom" for Ctrl+Q), or nothing when no item has it.
std::optional<QString> menuItemWithKey(QKeyCombination combination);

}  // namespace scrivloom
