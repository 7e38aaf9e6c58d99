#include "Application/Commands/TabCommands.h"

namespace scrivloom {

QString ZTabsToSpaces::name() const {
    return QStringLiteral("Tabs to Spaces");
}

void ZTabsToSpaces::run(Completion completion) {
    runTool(QStringLiteral("/usr/bin/expand"), QStringList{QStringLiteral("-t4")}, unchangedToolOutput,
            std::move(completion));
}

QString ZSpacesToTabs::name() const {
    return QStringLiteral("Spaces to Tabs");
}

void ZSpacesToTabs::run(Completion completion) {
    runTool(QStringLiteral("/usr/bin/unexpand"), QStringList{QStringLiteral("-t4")}, unchangedToolOutput,
            std::move(completion));
}

}  // namespace scrivloom
