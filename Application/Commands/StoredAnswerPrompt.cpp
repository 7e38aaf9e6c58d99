/*
 * Asks for a text whose default is the answer kept in a setting, and on OK remembers a non-empty
 * answer before completing with its transformed form.
 */
#include "Application/Commands/StoredAnswerPrompt.h"

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"

namespace scrivloom {

void promptForStoredAnswer(Command& asking, const Command::Completion& completion, const QString& title,
                           const StringSetting& setting,
                           std::function<QString(const QString& answer)> transform) {
    const auto onOK = [input = asking.text, completion, setting,
                       transform = std::move(transform)](const QString& answer) {
        // An empty answer leaves the setting untouched and completes with the input copied when
        // the prompt was asked.
        if (answer.isEmpty()) {
            complete(completion, input, true);
            return;
        }
        setting.set(answer.toStdString());
        complete(completion, transform(answer), true);
    };
    asking.askFirst({title, storedPromptAnswer(setting, {}), false, asking.name()}, onOK, completion);
}

}  // namespace scrivloom
