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
class WindowController;

// What the menu bar acts through besides its window: the application's
// actions, the scripts of the Scripts menu and the way to quit. The
// application delegate is one; it outlives the menu bar.
class MenuSources {
public:
    virtual ~MenuSources() = default;
    virtual const ActionRegistry& actions() const = 0;
    virtual ScriptActions& scripts() = 0;
    // Ends the application as the Quit item does.
    virtual void quit() = 0;
};

// Fills the main window's menu bar: File, Edit (with the standard editing
// items, Repeat, the editor's selections and go to line, and the default way
// of applying results), View (the editor's display toggles and font size),
// one menu per command group of the action table, Scripts (rebuilt each time
// it opens), Window and Help.
// Every item is the action of its selector (the object name) of the window's
// registry (its own toggles and editing items) or of `delegate`'s; the
// editor's own actions get an item that the window hands to the editor. Each
// menu validates its items as it opens (check marks, "Repeat …" titles,
// items that cannot act now greyed out, those whose target this machine
// lacks with a tooltip that says why).
void buildMainMenu(QMenuBar& menuBar, MenuSources& delegate, WindowController& window);

// The menu bar's item that sends `selector`, or null.
QAction* menuItem(QMenuBar& menuBar, const std::string& selector);

// The title of an item of any menu bar of the application whose key is
// `combination` ("Quit Scrivloom" for Ctrl+Q), or nothing when no item has it.
std::optional<QString> menuItemWithKey(QKeyCombination combination);

}  // namespace scrivloom
