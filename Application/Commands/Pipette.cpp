#include "Application/Commands/Pipette.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Application/Commands/LargestNote.h"
#include "Application/Commands/Settings.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Process.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

namespace {

// How long a user's shell command may run when the setting says nothing.
constexpr std::int64_t kDefaultShellCommandSeconds = 300;

// The runs in progress, so that quitting can end them.
struct RunningRuns {
    std::mutex mutex;
    std::vector<std::weak_ptr<platform::ProcessCancellation>> runs;
};

RunningRuns& runningRuns() {
    static auto* const runs = new RunningRuns;
    return *runs;
}

// A cancellation for one run, ended by cancelAll until the run is over.
std::shared_ptr<platform::ProcessCancellation> registeredCancellation() {
    auto cancellation = std::make_shared<platform::ProcessCancellation>();
    RunningRuns& running = runningRuns();
    std::lock_guard lock(running.mutex);
    std::erase_if(running.runs, [](const auto& run) { return run.expired(); });
    running.runs.push_back(cancellation);
    return cancellation;
}

void deliver(std::shared_ptr<Pipette::ShellCompletion> completion, Pipette::ShellResult result) {
    platform::Dispatch::main().async(
        [completion = std::move(completion), result = std::move(result)]() mutable {
            if (*completion) {
                (*completion)(std::move(result));
            }
        });
}

// Runs the program on the global queue; the completion gets what it left on
// the main queue.
void runCollecting(const QString& launchPath, const std::optional<QStringList>& arguments,
                   const std::optional<QString>& input, std::optional<std::chrono::milliseconds> timeout,
                   bool captureErrors, Pipette::ShellCompletion completion) {
    // Held through a shared pointer so the closure stays copyable whatever
    // the completion captures; it is only ever called on the main queue.
    auto shared = std::make_shared<Pipette::ShellCompletion>(std::move(completion));
    platform::ProcessOptions options;
    options.timeout = timeout;
    options.cancellation = registeredCancellation();
    options.captureErrors = captureErrors;
    // Output is UTF-8, the form a note is measured in, so its bytes are held
    // to the limit as they come.
    options.outputLimit = kLargestNote;
    platform::Dispatch::global().async([launchPath, arguments, input, shared, options]() mutable {
        // A lone surrogate cannot travel as UTF-8 without loss, so such text is not sent at all.
        const auto bytes = input ? platform::encodedUtf8(*input) : std::nullopt;
        if (!bytes) {
            deliver(std::move(shared), {});
            return;
        }
        std::vector<std::string> argumentVector;
        for (const QString& argument : arguments.value_or(QStringList())) {
            argumentVector.push_back(argument.toStdString());
        }
        const auto result =
            platform::runProcess(launchPath.toStdString(), argumentVector,
                                 std::string_view(bytes->constData(), bytes->size()), options);
        if (!result) {
            deliver(std::move(shared), {});
            return;
        }
        const QString errors = QString::fromUtf8(result->errors);
        // A run that was ended (too long, too much output, the application
        // quitting) has no output to give, only how it ended.
        if (result->end != platform::ProcessEnd::Exited) {
            deliver(std::move(shared), {std::nullopt, result->status, errors, result->end, {}});
            return;
        }
        // Output that is not UTF-8 to the last byte is no text; the status still counts.
        Pipette::ShellResult answer{
            platform::decodedUtf8(result->output), result->status, errors, result->end, {}};
        if (!answer.output) {
            answer.bytes = QByteArray(result->output.data(), qsizetype(result->output.size()));
        }
        deliver(std::move(shared), std::move(answer));
    });
}

}  // namespace

void Pipette::run(const QString& launchPath, const std::optional<QStringList>& arguments,
                  const std::optional<QString>& input, Completion completion) {
    run(launchPath, arguments, input, std::nullopt, std::move(completion));
}

void Pipette::run(const QString& launchPath, const std::optional<QStringList>& arguments,
                  const std::optional<QString>& input, std::optional<std::chrono::milliseconds> timeout,
                  Completion completion) {
    runCollecting(launchPath, arguments, input, timeout, false,
                  [completion = std::move(completion)](ShellResult result) {
                      if (completion) {
                          completion(std::move(result.output), result.status);
                      }
                  });
}

void Pipette::run(const QString& launchPath, const std::optional<QStringList>& arguments,
                  const std::optional<QString>& input, ShellCompletion completion) {
    runCollecting(launchPath, arguments, input, std::nullopt, false, std::move(completion));
}

QString Pipette::wroteTooMuch() {
    return QStringLiteral("wrote more than the %1 MB a note may hold").arg(kLargestNote / 1'000'000);
}

QString Pipette::stoppedForItsOutput(const QString& title) {
    return QStringLiteral("The command \u201C%1\u201D was stopped: it %2.").arg(title, wroteTooMuch());
}

void Pipette::runShell(const QString& commandLine, const std::optional<QString>& input,
                       ShellCompletion completion) {
    runCollecting(QStringLiteral("/bin/bash"), QStringList{QStringLiteral("-c"), commandLine}, input,
                  std::chrono::seconds(shellCommandSeconds()), true, std::move(completion));
}

std::int64_t Pipette::shellCommandSeconds() {
    const std::int64_t stored = settings::shellCommandTimeout().get();
    // Far beyond any sensible limit, and within what milliseconds can count.
    constexpr std::int64_t kLongestSeconds = std::int64_t{1} << 40;
    return std::min(stored > 0 ? stored : kDefaultShellCommandSeconds, kLongestSeconds);
}

void Pipette::runFilter(const QString& launchPath, const QStringList& arguments, const QString& input,
                        std::chrono::milliseconds timeout, ShellCompletion completion) {
    runCollecting(launchPath, arguments, input, timeout, true, std::move(completion));
}

void Pipette::cancelAll() {
    RunningRuns& running = runningRuns();
    std::lock_guard lock(running.mutex);
    for (const auto& run : running.runs) {
        if (const auto cancellation = run.lock()) {
            cancellation->cancel();
        }
    }
}

}  // namespace scrivloom
