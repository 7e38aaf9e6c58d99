#include "Application/Pipelines/ScriptProcess.h"

#include <unistd.h>

#include <string>

#include "Application/Commands/LargestNote.h"
#include "Application/Commands/Pipette.h"
#include "Application/Pipelines/ScriptRequest.h"
#include "Platform/Foundation/LoadableModule.h"

namespace scrivloom {

namespace {

using platform::JavaScriptEnd;

// The script's time is kept by the engine in the runner, from when the
// script starts; the application's own wait only backs that up, for an
// operation of the engine that nothing interrupts. It leaves room for what
// comes before and after the script: the runner's start and the engine's, on
// a busy machine, and the request and the answer passing between the two,
// which copies and pipes the text several times over. Over a 90 MB note
// that took up to 18 s on a loaded machine (some 0.05 s a megabyte); the
// allowance is four times that.
constexpr std::chrono::milliseconds kRunnerGrace{5'000};
constexpr std::chrono::milliseconds kTransferAllowancePerMegabyte{200};

// A runner that ended holding at least this share of the memory it may take
// ended for want of memory; below it, memory was not why.
constexpr std::uint64_t kNearTheBoundShare = 2;

constexpr platform::ModuleLocation kRunner{SCRIVLOOM_SCRIPT_RUNNER_INSTALLED, SCRIVLOOM_SCRIPT_RUNNER_BUILT};

ScriptOutcome failed(QString message) {
    return {false, std::move(message)};
}

// What the runner's end without an answer says: memory when it held most of
// what it may take (the engine ends its process when it cannot get memory it
// must have), otherwise that it ended, and how.
ScriptOutcome endedWithoutAnswer(const QString& scriptName, const platform::ProcessResult& result,
                                 const ScriptLimits& limits) {
    if (result.signalled && limits.memoryLimit > 0 &&
        result.peakMemory >= limits.memoryLimit / kNearTheBoundShare) {
        return failed(
            *scriptStopped(scriptName, JavaScriptEnd::OutOfMemory, limits.timeLimit, limits.memoryLimit));
    }
    const QString how = result.signalled ? QStringLiteral("signal %1").arg(result.status)
                                         : QStringLiteral("exit status %1").arg(result.status);
    return failed(scriptNamed(scriptName) +
                  QStringLiteral(" failed: the script runner ended unexpectedly (%1).").arg(how));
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
    options.timeoutPerMegabyte = kTransferAllowancePerMegabyte;
    options.cancellation = limits.cancellation;
    // What the engine says on its standard error is no concern of the person's.
    options.captureErrors = true;
    // A text of more units than a note may hold bytes takes more than that
    // as UTF-8, so an answer that long could never become the note.
    options.outputLimit = encodedOutcomeBytes(kLargestNote);
    const std::string request =
        encodedRequest({source, scriptName, text, limits.timeLimit, limits.memoryLimit});
    // The runner ends with this process (ScriptRunnerMain.cpp); it is told
    // which one to check that it still runs. runProcess blocks this thread
    // until the runner has ended, so the thread that starts the runner
    // outlives it, and the runner's end is never tied to a thread that ends
    // before the application does.
    const auto started = std::chrono::steady_clock::now();
    const auto result = platform::runProcess(*runner, {std::to_string(::getpid())}, request, options);
    if (!result) {
        return failed(scriptNamed(scriptName) +
                      QStringLiteral(" could not be run: the script runner did not start."));
    }
    ScriptOutcome outcome = [&] {
        switch (result->end) {
            case platform::ProcessEnd::TimedOut: {
                // Not the script's time, which the engine keeps: the runner as
                // a whole gave no answer.
                const auto waited = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::steady_clock::now() - started);
                return failed(scriptNamed(scriptName) +
                              QStringLiteral(" was stopped: the script runner gave no answer in %1 seconds.")
                                  .arg(waited.count()));
            }
            case platform::ProcessEnd::Cancelled:
                return failed(*scriptStopped(scriptName, JavaScriptEnd::Cancelled, limits.timeLimit,
                                             limits.memoryLimit));
            case platform::ProcessEnd::OutputTooLarge:
                return failed(scriptNamed(scriptName) +
                              QStringLiteral(" was stopped: it %1.").arg(Pipette::wroteTooMuch()));
            case platform::ProcessEnd::Exited:
                break;
        }
        if (std::optional<ScriptOutcome> answer = decodedOutcome(result->output)) {
            return std::move(*answer);
        }
        return endedWithoutAnswer(scriptName, *result, limits);
    }();
    outcome.peakMemory = result->peakMemory;
    return outcome;
}

}  // namespace scrivloom
