#include "Application/Commands/ShellCommandPrompt.h"

#include "Application/Commands/Completing.h"
#include "Application/Commands/Pipette.h"
#include "Application/Commands/Prompt.h"
#include "Application/Commands/Settings.h"

namespace scrivloom {

namespace {

// Why the application stopped a command line before it ended by itself.
QString stopMessage(platform::ProcessEnd end) {
    switch (end) {
        case platform::ProcessEnd::TimedOut:
            return QStringLiteral("The shell command was stopped after %1 s, the longest it may run.")
                .arg(Pipette::shellCommandSeconds());
        case platform::ProcessEnd::OutputTooLarge:
            return QStringLiteral("The shell command was stopped: it %1.").arg(Pipette::wroteTooMuch());
        case platform::ProcessEnd::Cancelled:
        case platform::ProcessEnd::Exited:
            break;
    }
    return QStringLiteral("The shell command was stopped as the application quit.");
}

// What the user is shown when the command line failed: how it ended, and
// what it said on its standard error.
QString failureMessage(const Pipette::ShellResult& result) {
    if (!result.status) {
        return QStringLiteral("The shell command could not be run.");
    }
    QString message = result.end != platform::ProcessEnd::Exited
                          ? stopMessage(result.end)
                          : QStringLiteral("The shell command ended with status %1.").arg(*result.status);
    const QString errors = result.errors.trimmed();
    if (!errors.isEmpty()) {
        message += QStringLiteral("\n\n") + errors;
    }
    return message;
}

void runEnteredCommand(const QString& input, const Command::Completion& completion, const QString& entered) {
    if (entered.trimmed().isEmpty()) {
        ZRunShellCommand::cancelPrompt(completion, false);
        return;
    }
    // Kept as typed, spaces included, so the next prompt offers it unchanged.
    settings::shellCommand().set(entered.toStdString());
    Pipette::runShell(entered, input, [completion](Pipette::ShellResult result) {
        if (result.status != 0) {
            // A failure's text is a message for the user, never a result.
            complete(completion, failureMessage(result), false);
            return;
        }
        complete(completion, std::move(result.output), true);
    });
}

}  // namespace

QString ZRunShellCommand::name() const {
    return QStringLiteral("Run Shell Command");
}

void ZRunShellCommand::run(Completion completion) {
    askFirst(
        {QStringLiteral("Enter shell command. (Will receive text to stdin.)"),
         storedPromptAnswer(settings::shellCommand(), {}), false, name()},
        [input = text, completion](const QString& entered) { runEnteredCommand(input, completion, entered); },
        completion);
}

void ZRunShellCommand::cancelPrompt(const Command::Completion& completion, bool success) {
    complete(completion, std::nullopt, success);
}

}  // namespace scrivloom
