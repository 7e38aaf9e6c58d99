#pragma once

#include <QString>

#include "Application/Commands/ToolCommand.h"

namespace scrivloom {

// Converting between tabs and spaces with tab stops every four columns, done
// by a small program that reads the text on its standard input. Both complete
// later, on the main queue, with the program's output unchanged (nothing when
// there is none) and success. Columns are characters (extended grapheme
// clusters), not bytes; a wide East-Asian character counts as one column too.
// On plain ASCII text the results are those of the classic expand and unexpand
// tools run with "-t4": every blank on a line is converted, not only leading
// ones, and a backspace moves one column back.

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
