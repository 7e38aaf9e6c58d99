#pragma once

#include "Application/Commands/Command.h"

namespace scrivloom {

// Writes every line that holds a "~" with that tilde written out; other lines
// stay as they are. Line ends become line feeds.
class ZExpandTilde : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// Writes every line that is a path inside the home folder with a leading "~".
// Line ends become line feeds.
class ZAbbreviateTilde : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
