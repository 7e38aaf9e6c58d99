#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Application/Commands/Command.h"
#include "Application/Shell/CompletionKind.h"

namespace scrivloom {

// The main menu's command menus; the table says which one shows an action.
enum class MenuGroup { Lines, Case, Whitespace, Characters, Extract, Numbers, Wrap, Encode, Web, AI };

// The title of a command menu ("Lines").
QString menuGroupTitle(MenuGroup group);
// Every command menu, in menu-bar order.
const std::vector<MenuGroup>& menuGroups();

// One action that creates and runs a command. The main menu, the command
// palette's catalogue, the completion a run gets and the run counter all read
// this one table, so they cannot drift apart. A new command joins the
// application by adding its row here; a command that is only a Transform
// needs nothing else but its function.
struct Action {
    // The application delegate's action ("SortAscending:"), stored data of
    // palette picks: the spelling is kept as it is ("RemoveConsecutiveWhitespapce:").
    std::string selector;
    // A fresh command object with empty fields.
    std::function<std::shared_ptr<Command>()> makeCommand;
    CompletionKind kind;
    // The palette title of the command's catalogue row, or empty for an
    // action without a row.
    QString paletteName;
    // The catalogue row's stable identity, or empty for an action without a row.
    QString uuid;
    // The command menu that shows the action; none when its item sits in a
    // menu of another kind ("Capture Text From Screen" in the File menu).
    std::optional<MenuGroup> menu;

    // The command's design name ("ZKeepLetters") for a row whose command is a
    // TransformCommand; empty where a class of that name makes the command.
    std::string name;

    // The command asks the person something (a prompt sheet, a dialog)
    // before it acts; its menu item and palette row say so ("…").
    bool opensPrompt = false;

    bool hasCatalogueRow() const { return !uuid.isEmpty(); }
};

// Every command action, in catalogue order; an action without a catalogue
// row stands where its menu shows it.
const std::vector<Action>& actionTable();

// The row of `selector`, or null when no command action has that name.
const Action* actionForSelector(std::string_view selector);

// The TransformCommand row whose design name is `name`, or null.
const Action* actionNamed(std::string_view name);

// What the menu item and the palette row of `action` read: its palette
// title (the command's own for an action without a row), ending in "…"
// exactly when its command asks before it acts.
QString shownTitle(const Action& action);

}  // namespace scrivloom
