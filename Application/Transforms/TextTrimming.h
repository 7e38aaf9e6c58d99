#pragma once

#include <QString>
#include <cstddef>
#include <string>

#include "Application/Commands/Command.h"
#include "Application/Commands/Settings.h"
#include "Platform/Text/Trimming.h"

namespace scrivloom {

// Trimming whitespace or typed characters from the text or from each of its
// lines. The per-line forms split at every newline character and join the
// lines with "\n", with no break after the last one.

using platform::TrimmedEnds;

// Whitespace and newlines removed from both ends of the whole text.
QString trimmingWhitespace(const QString& text);

// Whitespace (tab and space separators; a line holds no newlines) removed
// from the chosen ends of each line.
QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends);
// The same worked on in at most `parts` parts of whole lines at once (a long
// text is, on several processors).
QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends, std::size_t parts);

// The scalars of `characters` removed from the chosen ends of each line. Every
// typed character stands for itself, also one that has a meaning in regular
// expressions ("-", "]", "^", "\"); an empty `characters` leaves each line as it is.
QString trimmingCharactersPerLine(const QString& text, const QString& characters, TrimmedEnds ends);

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
