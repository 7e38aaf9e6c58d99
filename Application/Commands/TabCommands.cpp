/*
 * Each command gives its name and runs its conversion through runCheckingInProcess, with a
 * transform that answers nothing for ill-formed text and unchangedToolOutput for the result.
 */
#include "Application/Commands/TabCommands.h"

#include "Application/Transforms/TabConversion.h"

namespace scrivloom {

QString ZTabsToSpaces::name() const {
    return QStringLiteral("Tabs to Spaces");
}

void ZTabsToSpaces::run(Completion completion) {
    runCheckingInProcess([](const QString& text) { return expandingTabsIfWellFormed(text); },
                         unchangedToolOutput, std::move(completion));
}

QString ZSpacesToTabs::name() const {
    return QStringLiteral("Spaces to Tabs");
}

// Same shape as Tabs to Spaces; only the conversion differs.
void ZSpacesToTabs::run(Completion completion) {
    runCheckingInProcess([](const QString& text) { return tabbingSpacesIfWellFormed(text); },
                         unchangedToolOutput, std::move(completion));
}

}  // namespace scrivloom
