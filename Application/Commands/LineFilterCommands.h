#pragma once

#include <QString>

#include "Application/Commands/Command.h"
#include "Application/Transforms/LineFiltering.h"

namespace scrivloom {

// The commands that keep or remove the lines containing a search text the
// user types (filteringLinesContaining); the last one confirmed is kept in
// settings::keepText(), shared by both.

class ZKeepLinesContaining : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZRemoveLinesContaining : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
