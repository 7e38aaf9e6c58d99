#pragma once

#include <vector>

#include "Application/Commands/CommandItem.h"

namespace scrivloom {

// The built-in entries of the command palette: one per catalogue row of the
// action table, in catalogue order, each with its current run count (read
// from a fresh command object that is never run, so building the list
// changes no counter and no history). Built afresh on every call.
std::vector<CommandItem> allCommandItems();

}  // namespace scrivloom
