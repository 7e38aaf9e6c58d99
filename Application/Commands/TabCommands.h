#pragma once

#include <QString>

#include "Application/Commands/ToolCommand.h"

namespace scrivloom {

// Converting between tabs and spaces with tab stops every four columns, done
// by the system's own tools. Both complete later, on the main queue, with the
// tool's output unchanged (nothing when there is none) and success.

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
