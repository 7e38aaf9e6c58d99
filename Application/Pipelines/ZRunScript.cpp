#include "Application/Pipelines/ZRunScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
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

// What reading a script file gave: its program, or why there is none.
struct ScriptSource {
    std::optional<QString> program;
    QString failure;
};

// What opening a script file found.
enum class ScriptFile { Read, Unreadable, TooLarge };

// Reads the regular file at `path` into `bytes`; one larger than `largest`
// bytes is refused as TooLarge without being read, and so is one that grows
// past it while it is read.
ScriptFile readScriptFile(const std::filesystem::path& path, std::uint64_t largest, QByteArray& bytes) {
    // Not blocking: a pipe with a script's name would otherwise hold the
    // run until something wrote to it; it is refused below instead.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return ScriptFile::Unreadable;
    }
    struct stat status {};
    ScriptFile found = ScriptFile::Read;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        found = ScriptFile::Unreadable;
    } else if (std::uint64_t(status.st_size) > largest) {
        found = ScriptFile::TooLarge;
    } else {
        // A byte more than the file holds, to see that it grew.
        bytes.resize(qsizetype(status.st_size) + 1);
    }
    qsizetype filled = 0;
    while (found == ScriptFile::Read) {
        if (filled == bytes.size()) {
            if (std::uint64_t(filled) > largest) {
                found = ScriptFile::TooLarge;
                break;
            }
            bytes.resize(qsizetype(std::min<std::uint64_t>(2 * std::uint64_t(filled), largest + 1)));
        }
        const ssize_t count = ::read(descriptor, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (count > 0) {
            filled += count;
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            found = ScriptFile::Unreadable;
        }
    }
    ::close(descriptor);
    bytes.truncate(filled);
    return found;
}

// The program of the script `scriptName` in the file `path`: UTF-8, or
// UTF-16 or UTF-32 when a byte order mark says so. A file larger than a
// script may be is refused before it is read.
ScriptSource scriptSource(const std::filesystem::path& path, const QString& scriptName) {
    const QString unreadable = scriptNamed(scriptName) + QStringLiteral(" could not be read.");
    QByteArray bytes;
    switch (readScriptFile(path, ZRunScript::kLargestScriptFile, bytes)) {
        case ScriptFile::Unreadable:
            return {std::nullopt, unreadable};
        case ScriptFile::TooLarge:
            return {std::nullopt,
                    scriptNamed(scriptName) +
                        QStringLiteral(" was not run: its file is larger than the %1 MB a script "
                                       "may be.")
                            .arg(ZRunScript::kLargestScriptFile / (1024 * 1024))};
        case ScriptFile::Read:
            break;
    }
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        QString text = decoder(bytes);
        return decoder.hasError() ? ScriptSource{std::nullopt, unreadable} : ScriptSource{text, {}};
    }
    std::optional<QString> text = platform::decodedUtf8(bytes);
    // A leading byte order mark is no part of the program.
    if (text && text->startsWith(QChar(0xFEFF))) {
        text->remove(0, 1);
    }
    return {text, text ? QString() : unreadable};
}

}  // namespace

ZRunScript::ZRunScript(const ScriptManager::JSScript& script)
    : scriptName(script.name()), scriptURL(script.fileURL) {}

QString ZRunScript::name() const {
    return QStringLiteral("Run Script: ") + ScriptManager::JSScript{scriptURL}.name();
}

void ZRunScript::run(Completion completion) {
    willRun();
    const std::shared_ptr<RunEnding> ending = stoppableRun(std::move(completion));
    ScriptLimits limits{timeLimit(), registeredCancellation(), memoryLimit()};
    ending->setStopWork([cancellation = limits.cancellation] { cancellation->cancel(); });
    platform::Dispatch::global().async([path = scriptURL, scriptName = scriptName, input = text,
                                        limits = std::move(limits), ending]() mutable {
        ScriptOutcome outcome;
        const ScriptSource source = scriptSource(path, scriptName);
        if (source.program) {
            outcome = transformWithScript(*source.program, scriptName, input, limits);
        } else {
            outcome = {false, source.failure};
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
