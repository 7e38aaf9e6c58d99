#include "Application/Shell/CommandCatalogue.h"

#include "Application/Shell/ActionTable.h"

namespace scrivloom {

std::vector<CommandItem> allCommandItems() {
    std::vector<CommandItem> items;
    for (const Action& action : actionTable()) {
        if (!action.hasCatalogueRow()) {
            continue;
        }
        const int runCount = action.makeCommand()->runCount();
        items.push_back({shownTitle(action), action.selector, runCount, std::nullopt, action.uuid});
    }
    return items;
}

}  // namespace scrivloom
