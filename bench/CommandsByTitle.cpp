#include "bench/CommandsByTitle.h"

#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/ActionTable.h"

namespace commandsbytitle {

// The titles come from the commands the action table makes, so this program
// runs exactly what a menu runs and knows every command the table knows.
std::shared_ptr<scrivloom::Command> makeCommand(const QString& title) {
    for (const scrivloom::Action& action : scrivloom::actionTable()) {
        auto command = action.makeCommand();
        if (command->name() == title) {
            return command;
        }
    }
    for (const auto& script : scrivloom::ScriptManager::shared().scripts()) {
        auto command = std::make_shared<scrivloom::ZRunScript>(script);
        if (command->name() == title) {
            return command;
        }
    }
    return nullptr;
}

QStringList titles() {
    QStringList all;
    for (const scrivloom::Action& action : scrivloom::actionTable()) {
        const QString title = action.makeCommand()->name();
        // Two rows may make commands of one title ("Extract Text From HTML").
        if (!all.contains(title)) {
            all.append(title);
        }
    }
    return all;
}

}  // namespace commandsbytitle
