#include "Application/Pipelines/ZRunScript.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <mutex>

#include "Application/Commands/RunEnding.h"
#include "Application/Commands/Settings.h"
#include "Application/Pipelines/ScriptProcess.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/JavaScript/ProcessMemory.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

namespace {

constexpr double kDefaultTimeLimitSeconds = 10;
// Beyond this a script is no longer a text command.
constexpr double kLongestTimeLimitSeconds = 24 * 60 * 60;

using Cancellation = std::shared_ptr<platform::ProcessCancellation>;

// The runs in progress, so that quitting can stop them.
struct RunningScripts {
    std::mutex mutex;
    std::vector<std::weak_ptr<platform::ProcessCancellation>> runs;
};

RunningScripts& runningScripts() {
    static auto* const runs = new RunningScripts;
    return *runs;
}

Cancellation registeredCancellation() {
    auto cancellation = std::make_shared<platform::ProcessCancellation>();
    RunningScripts& running = runningScripts();
    std::lock_guard lock(running.mutex);
    std::erase_if(running.runs, [](const auto& run) { return run.expired(); });
    running.runs.push_back(cancellation);
    return cancellation;
}

std::chrono::milliseconds timeLimit() {
    const double stored = settings::scriptTimeLimit().get();
    const double seconds = stored > 0 ? std::min(stored, kLongestTimeLimitSeconds) : kDefaultTimeLimitSeconds;
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

// A quarter of what the application can get: a runaway script is stopped
// while the rest of the system, and the application with the note, still
// have room. Legitimate scripts over the longest notes stay far below it.
std::uint64_t memoryLimit() {
    return platform::memoryAvailableToProcess() / 4;
}

// The script file as text: UTF-8, or UTF-16 or UTF-32 when a byte order mark
// says so. Nothing when it cannot be read or does not decode.
std::optional<QString> scriptSource(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError) {
        return std::nullopt;
    }
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        QString text = decoder(bytes);
        return decoder.hasError() ? std::nullopt : std::optional<QString>(text);
    }
    std::optional<QString> text = platform::decodedUtf8(bytes);
    // A leading byte order mark is no part of the program.
    if (text && text->startsWith(QChar(0xFEFF))) {
        text->remove(0, 1);
    }
    return text;
}

}  // namespace

ZRunScript::ZRunScript(const ScriptManager::JSScript& script)
    : scriptName(script.name()), scriptURL(script.fileURL) {}

QString ZRunScript::name() const {
    return QStringLiteral("Run Script: ") + QFileInfo(scriptURL).completeBaseName();
}

void ZRunScript::run(Completion completion) {
    willRun();
    const std::shared_ptr<RunEnding> ending = stoppableRun(std::move(completion));
    ScriptLimits limits{timeLimit(), registeredCancellation(), memoryLimit()};
    ending->setStopWork([cancellation = limits.cancellation] { cancellation->cancel(); });
    platform::Dispatch::global().async([path = scriptURL, scriptName = scriptName, input = text,
                                        limits = std::move(limits), ending]() mutable {
        ScriptOutcome outcome;
        if (const std::optional<QString> source = scriptSource(path)) {
            outcome = transformWithScript(*source, scriptName, input, limits);
        } else {
            outcome = {false, QStringLiteral("The script \u201C%1\u201D could not be read.").arg(scriptName)};
        }
        platform::Dispatch::main().async([ending = std::move(ending), outcome = std::move(outcome)] {
            ending->finish(outcome.text, outcome.success);
        });
    });
}

void ZRunScript::cancelAll() {
    RunningScripts& running = runningScripts();
    std::lock_guard lock(running.mutex);
    for (const auto& run : running.runs) {
        if (const auto cancellation = run.lock()) {
            cancellation->cancel();
        }
    }
}

}  // namespace scrivloom
