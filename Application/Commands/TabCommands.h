#pragma once

#include <QString>

#include "Application/Commands/ToolCommand.h"

namespace scrivloom {

// Converting between tabs and spaces with tab stops every four columns (see
// TabConversion.h), done off the main thread as a system tool would do it.
// Both complete later, on the main queue, with the converted text (nothing
// for a text with an unpaired surrogate) and success. On plain ASCII text the
// results are those of the classic expand and unexpand tools run with "-t4":
// every blank on a line is converted, not only leading ones.

class ZTabsToSpaces : public ToolCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZSpacesToTabs : public ToolCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
