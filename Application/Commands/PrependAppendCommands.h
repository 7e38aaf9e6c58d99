#pragma once

#include <QString>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Putting a typed text before or after every line. The last non-empty answer
// of each command is kept (settings::prependText(), settings::appendText()) and
// offered the next time.

enum class AffixPosition { Prepend, Append };

// Every line with `affix` before (or after) it, lines joined with "\n" and no
// break after the last; a text ending with a line break gets the affix on its
// empty last line too.
QString affixingLines(const QString& text, const QString& affix, AffixPosition position);

class ZPrependLinesWith : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZAppendLinesWith : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
