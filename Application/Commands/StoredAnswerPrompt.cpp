#include "Application/Commands/StoredAnswerPrompt.h"

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"

namespace scrivloom {

void promptForStoredAnswer(const QString& input, const Command::Completion& completion,
                           const QString& commandName, const QString& title, const StringSetting& setting,
                           std::function<QString(const QString& answer)> transform) {
    const auto unchanged = [input, completion] { complete(completion, input, true); };
    const auto onOK = [input, completion, setting, transform = std::move(transform),
                       unchanged](const QString& answer) {
        if (answer.isEmpty()) {
            unchanged();
            return;
        }
        setting.set(answer.toStdString());
        complete(completion, transform(answer), true);
    };
    // A run that cannot ask must still end, or the busy indicator would spin
    // and the editor stay read-only for good.
    if (!showPrompt({title, storedPromptAnswer(setting, {}), false, commandName}, onOK, unchanged)) {
        unchanged();
    }
}

}  // namespace scrivloom
