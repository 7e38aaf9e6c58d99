/*
 * The shared prompt-then-trim command and its three variants, which differ only in title, stored
 * setting and which ends of each line are trimmed. run() builds a prompt seeded from the stored
 * answer and hands askFirst an OK handler that stores the answer and completes with the trimmed
 * text.
 */
#include "Application/Commands/TrimCommands.h"

#include <utility>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"

namespace scrivloom {

CharacterTrimCommand::CharacterTrimCommand(QString title, StringSetting answer, TrimmedEnds ends)
    : title_(std::move(title)), answer_(std::move(answer)), ends_(ends) {}

QString CharacterTrimCommand::name() const {
    return title_;
}

void CharacterTrimCommand::run(Completion completion) {
    // The text as it is now: the command may get new input before the sheet closes.
    const auto onOK = [input = text, setting = answer_, ends = ends_, completion](const QString& answer) {
        setting.set(answer.toStdString());
        // Success is reported for any answer, including an empty one.
        complete(completion, trimmingCharactersPerLine(input, answer, ends), true);
    };
    // The prompt starts from the stored answer, with an empty fallback, and carries the command's
    // name.
    const PromptRequest request{QStringLiteral("Enter characters to trim:"), storedPromptAnswer(answer_, {}),
                                false, name()};
    // The completion goes to askFirst too, so a cancel can end the run without onOK.
    askFirst(request, onOK, completion);
}

ZTrimCharactersPerLine::ZTrimCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Characters Per Line"), settings::trimCharacters(),
                           TrimmedEnds::Both) {}

ZTrimLeadingCharactersPerLine::ZTrimLeadingCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Leading Characters Per Line"),
                           settings::leadingTrimCharacters(), TrimmedEnds::Leading) {}

ZTrimTrailingCharactersPerLine::ZTrimTrailingCharactersPerLine()
    : CharacterTrimCommand(QStringLiteral("Trim Trailing Characters Per Line"),
                           settings::trailingTrimCharacters(), TrimmedEnds::Trailing) {}

}  // namespace scrivloom
