#include "Application/Commands/RunStart.h"

#include "Application/Commands/Command.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/FrontEditor.h"
#include "Application/Commands/GlobalSpinner.h"

namespace scrivloom {

std::uint64_t recordRunStart(const Command& command, FrontEditor* editor) {
    // The first entry keeps the input as it was before any command changed it.
    recordFirstHistoryEntry(command.text);
    // The title, not the Service name: the history shows what the user chose.
    const std::uint64_t entryID = appendHistoryPlaceholder(command.name());
    command.incrementRunCount();
    GlobalSpinner::start(command.startSpinnerImmediately);
    if (editor != nullptr) {
        editor->setEditable(false);
    }
    return entryID;
}

}  // namespace scrivloom
