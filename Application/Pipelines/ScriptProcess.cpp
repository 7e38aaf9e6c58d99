#include "Application/Pipelines/ScriptProcess.h"

#include <string>

#include "Application/Commands/LargestNote.h"
#include "Application/Commands/Pipette.h"
#include "Application/Pipelines/ScriptRequest.h"
#include "Platform/Foundation/LoadableModule.h"

namespace scrivloom {

namespace {

using platform::JavaScriptEnd;

// How much longer than the script the runner may take: its start, reading
// the request, and writing the answer, on a busy machine.
constexpr std::chrono::milliseconds kRunnerGrace{2'000};

constexpr platform::ModuleLocation kRunner{SCRIVLOOM_SCRIPT_RUNNER_INSTALLED, SCRIVLOOM_SCRIPT_RUNNER_BUILT};

ScriptOutcome failed(QString message) {
    return {false, std::move(message)};
}

}  // namespace

ScriptOutcome transformWithScript(const QString& source, const QString& scriptName, const QString& text,
                                  const ScriptLimits& limits) {
    const std::optional<std::string> runner = platform::helperProgramPath(kRunner);
    if (!runner) {
        return failed(scriptNamed(scriptName) +
                      QStringLiteral(" could not be run: the script runner is missing."));
    }
    platform::ProcessOptions options;
    options.timeout = limits.timeLimit + kRunnerGrace;
    options.cancellation = limits.cancellation;
    // What the engine says on its standard error is no concern of the person's.
    options.captureErrors = true;
    // A text of more units than a note may hold bytes takes more than that
    // as UTF-8, so an answer that long could never become the note.
    options.outputLimit = encodedOutcomeBytes(kLargestNote);
    const std::string request =
        encodedRequest({source, scriptName, text, limits.timeLimit, limits.memoryLimit});
    const auto result = platform::runProcess(*runner, {}, request, options);
    if (!result) {
        return failed(scriptNamed(scriptName) +
                      QStringLiteral(" could not be run: the script runner did not start."));
    }
    switch (result->end) {
        case platform::ProcessEnd::TimedOut:
            return failed(
                *scriptStopped(scriptName, JavaScriptEnd::TimedOut, limits.timeLimit, limits.memoryLimit));
        case platform::ProcessEnd::Cancelled:
            return failed(
                *scriptStopped(scriptName, JavaScriptEnd::Cancelled, limits.timeLimit, limits.memoryLimit));
        case platform::ProcessEnd::OutputTooLarge:
            return failed(scriptNamed(scriptName) +
                          QStringLiteral(" was stopped: it %1.").arg(Pipette::wroteTooMuch()));
        case platform::ProcessEnd::Exited:
            break;
    }
    if (std::optional<ScriptOutcome> outcome = decodedOutcome(result->output)) {
        return std::move(*outcome);
    }
    // The engine ends its process when it cannot get memory it must have;
    // within the bound, nothing else ends the runner before it answers.
    return failed(
        *scriptStopped(scriptName, JavaScriptEnd::OutOfMemory, limits.timeLimit, limits.memoryLimit));
}

}  // namespace scrivloom
