// Every built-in text command, and every script of the scripts folder
// ("Run Script: " and its name), found by the title the history and the menus
// show, so a benchmark can run any of them the way a user picks it.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "Application/Commands/Command.h"

namespace commandsbytitle {

// A new command whose name() is `title`, or null when no command has it.
std::shared_ptr<scrivloom::Command> makeCommand(const QString& title);

// The titles of every built-in command makeCommand knows, in the action
// table's order.
QStringList titles();

}  // namespace commandsbytitle
