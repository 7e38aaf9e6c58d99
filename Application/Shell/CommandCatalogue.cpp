/*
 * Builds the palette's built-in entries from the action table's catalogue rows. Each entry pairs
 * its shown title and selector with its uuid and the run count of a freshly made command.
 */
#include "Application/Shell/CommandCatalogue.h"

#include "Application/Commands/RunRecords.h"
#include "Application/Shell/ActionTable.h"

namespace scrivloom {

std::vector<CommandItem> allCommandItems() {
    std::vector<CommandItem> items;
    for (const Action& action : actionTable()) {
        if (!action.hasCatalogueRow()) {
            continue;
        }
        const int runCount = RunRecords::runCount(*action.makeCommand());
        items.push_back({shownTitle(action), action.selector, runCount, std::nullopt, action.uuid});
    }
    return items;
}

}  // namespace scrivloom
