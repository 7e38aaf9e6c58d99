#pragma once

#include <QString>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Commands that drop lines: by a search text the user types (the last one
// confirmed is kept in settings::keepText(), shared by both), or blank ones.

enum class LineFilter { Keep, Remove };

// Keeps (or removes) the lines that contain `searchText`, case-sensitively and
// under canonical equivalence, and joins what is left with "\n" without a
// break after the last line. An empty search text is found in no line.
QString filteringLinesContaining(const QString& text, const QString& searchText, LineFilter filter);

// Drops every line that is empty or holds only blanks; every kept line is
// followed by "\n", the last one too.
QString removingBlankLines(const QString& text);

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
