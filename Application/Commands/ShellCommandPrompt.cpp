#include "Application/Commands/ShellCommandPrompt.h"

#include "Application/Commands/Completing.h"
#include "Application/Commands/Pipette.h"
#include "Application/Commands/Prompt.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {

namespace {

void runEnteredCommand(const QString& input, const Command::Completion& completion, const QString& entered) {
    if (entered.trimmed().isEmpty()) {
        ZRunShellCommand::cancelPrompt(completion, false);
        return;
    }
    // Kept as typed, spaces included, so the next prompt offers it unchanged.
    platform::UserDefaults::standard().setString(entered.toStdString(), kDefaultShellCommandKey);
    Pipette::runShell(entered, input,
                      [completion](std::optional<QString> output, std::optional<std::int32_t> status) {
                          if (status != 0) {
                              complete(completion, std::nullopt, false);
                              return;
                          }
                          complete(completion, std::move(output), true);
                      });
}

}  // namespace

QString ZRunShellCommand::name() const {
    return QStringLiteral("Run Shell Command");
}

void ZRunShellCommand::run(Completion completion) {
    willRun();
    const QString input = text;
    const auto onOK = [input, completion](const QString& entered) {
        runEnteredCommand(input, completion, entered);
    };
    const auto onCancel = [completion] { cancelPrompt(completion, false); };
    // A run that cannot ask must still end, or the busy indicator would spin
    // and the editor stay read-only for good.
    if (!showPrompt({QStringLiteral("Enter shell command. (Will receive text to stdin.)"),
                     storedPromptAnswer(kDefaultShellCommandKey, {})},
                    onOK, onCancel)) {
        onCancel();
    }
}

void ZRunShellCommand::cancelPrompt(const Command::Completion& completion, bool success) {
    complete(completion, std::nullopt, success);
}

}  // namespace scrivloom
