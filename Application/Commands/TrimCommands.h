#pragma once

#include <QString>

#include "Application/Commands/Command.h"
#include "Application/Commands/Settings.h"
#include "Application/Transforms/TextTrimming.h"

namespace scrivloom {

// The three commands that ask which characters to trim. The answer, even an
// empty one, is stored in the command's setting and offered the next time.
// Cancel, or no window to show the prompt on, completes with no text and failure.
class CharacterTrimCommand : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;

protected:
    CharacterTrimCommand(QString title, StringSetting answer, TrimmedEnds ends);

private:
    QString title_;
    StringSetting answer_;
    TrimmedEnds ends_;
};

class ZTrimCharactersPerLine : public CharacterTrimCommand {
public:
    ZTrimCharactersPerLine();
};

class ZTrimLeadingCharactersPerLine : public CharacterTrimCommand {
public:
    ZTrimLeadingCharactersPerLine();
};

class ZTrimTrailingCharactersPerLine : public CharacterTrimCommand {
public:
    ZTrimTrailingCharactersPerLine();
};

}  // namespace scrivloom
