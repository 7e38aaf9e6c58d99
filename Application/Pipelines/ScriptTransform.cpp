#include "Application/Pipelines/ScriptTransform.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Text/LineViews.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

using platform::JavaScriptContext;

const QString kEachLineHelper = QStringLiteral("eachLine");

// Calls f(line, first + k) for the k-th line of `text`, given as [start, end)
// pairs of `bounds`, for `count` lines, and joins the string forms of the
// results; answers the index of the first line whose call gave undefined
// instead. Made before the script runs, so what it takes from the built-ins
// is theirs, not the script's: the built-in substring is kept under a symbol
// only the helper holds, fixed so that no script can replace or remove it.
// Called as a method of the text, it runs as fast as a plain substring call;
// going through Reflect.apply cost an array and a generic call per line.
const QString kEachLineSource = QStringLiteral(
    "(function () {\n"
    "    const cut = Symbol('cut');\n"
    "    Object.defineProperty(String.prototype, cut, { value: String.prototype.substring });\n"
    "    return function (f, text, bounds, count, first) {\n"
    "        let joined = '';\n"
    "        for (let k = 0; k < count; k++) {\n"
    "            const result = f(text[cut](bounds[2 * k], bounds[2 * k + 1]), first + k);\n"
    "            if (result === undefined) {\n"
    "                return first + k;\n"
    "            }\n"
    "            joined += `${result}`;\n"
    "        }\n"
    "        return joined;\n"
    "    };\n"
    "})()");
// The helper is handed the lines a run of about this many units at a time:
// the whole text and the whole result never exist as the engine's strings,
// and what the engine makes for one run's lines is garbage once the run's
// result is appended, so its collector takes it back while the next runs.
constexpr qsizetype kRunUnits = qsizetype(1) << 15;

using platform::JavaScriptEnd;
using platform::JavaScriptOutcome;

// "64 MB", "1.5 GB": an amount of memory as the person reads it.
QString memoryAmount(std::uint64_t bytes) {
    constexpr double kMegabyte = 1024.0 * 1024.0;
    const double megabytes = double(bytes) / kMegabyte;
    if (megabytes < 1024) {
        return QStringLiteral("%1 MB").arg(std::llround(megabytes));
    }
    return QStringLiteral("%1 GB").arg(megabytes / 1024, 0, 'g', 3);
}

class ScriptRun {
public:
    ScriptRun(JavaScriptContext& context, const QString& scriptName, const platform::JavaScriptLimits& limits)
        : context_(context), scriptName_(scriptName), limits_(limits) {}

    // The message for an outcome that did not finish, or for a function
    // that finished with nothing; nothing when the outcome gives a text.
    std::optional<QString> failure(const JavaScriptOutcome& outcome, const QString& function,
                                   std::optional<qsizetype> line = std::nullopt) const {
        if (auto stopped = scriptStopped(scriptName_, outcome.end, limits_.timeLimit, limits_.memoryLimit)) {
            return stopped;
        }
        const QString script = scriptNamed(scriptName_);
        if (outcome.end == JavaScriptEnd::Threw) {
            return script + QStringLiteral(" failed: ") + outcome.text;
        }
        if (!outcome.isUndefined() || function.isEmpty()) {
            return std::nullopt;
        }
        QString message = script + QStringLiteral(" failed: \u201C%1\u201D returned nothing").arg(function);
        if (line) {
            message += QStringLiteral(" for line %1").arg(*line + 1);
        }
        return message + u'.';
    }

    // Replaces `text` by what the global `function` makes of it, when the
    // script defines that function.
    std::optional<QString> applyWhole(const QString& function, QString& text) {
        if (!context_.isDefined(function)) {
            return std::nullopt;
        }
        const JavaScriptOutcome outcome = context_.call(function, {QStringView(text)});
        if (auto message = failure(outcome, function)) {
            return message;
        }
        text = outcome.text;
        return std::nullopt;
    }

    // Runs "perLine" over every line in the engine: one call of a helper for
    // a run of lines instead of one call from here per line.
    std::optional<QString> applyPerLine(QString& text) {
        const QString function = QStringLiteral("perLine");
        if (!context_.isDefined(function)) {
            return std::nullopt;
        }
        const QStringView all(text);
        // Room for a result up to twice as long as the text, which costs
        // only address space until it is written; a longer one grows.
        QString joined = platform::reservedText(2 * text.size());
        std::vector<std::uint32_t> bounds;
        qsizetype start = 0;
        qsizetype lineCount = 0;
        for (bool more = true; more;) {
            bounds.clear();
            const qsizetype runStart = start;
            qsizetype end = start;
            do {
                end = platform::nextLineBreak(all, start);
                bounds.push_back(static_cast<std::uint32_t>(start - runStart));
                bounds.push_back(static_cast<std::uint32_t>(end - runStart));
                more = end < all.size();
                start = end + 1;
            } while (more && end - runStart < kRunUnits);
            const auto count = static_cast<qsizetype>(bounds.size() / 2);
            const JavaScriptOutcome outcome = context_.callHelper(
                kEachLineHelper, {platform::JavaScriptGlobalFunction{function},
                                  platform::JavaScriptTextPart{text, runStart, end - runStart},
                                  std::span<const std::uint32_t>(bounds), double(count), double(lineCount)});
            // The helper answers the index of a line whose call returned nothing.
            if (outcome.finished() && outcome.type == platform::JavaScriptType::Number) {
                return failure({JavaScriptEnd::Finished, {}, platform::JavaScriptType::Undefined}, function,
                               outcome.text.toLongLong());
            }
            if (auto message = failure(outcome, function)) {
                return message;
            }
            joined += outcome.text;
            lineCount += count;
        }
        text = std::move(joined);
        return std::nullopt;
    }

private:
    JavaScriptContext& context_;
    const QString& scriptName_;
    const platform::JavaScriptLimits& limits_;
};

ScriptOutcome failed(QString message) {
    return {false, std::move(message)};
}

}  // namespace

QString scriptNamed(const QString& scriptName) {
    return QStringLiteral("The script \u201C%1\u201D").arg(scriptName);
}

std::optional<QString> scriptStopped(const QString& scriptName, JavaScriptEnd end,
                                     std::chrono::milliseconds timeLimit, std::uint64_t memoryLimit) {
    switch (end) {
        case JavaScriptEnd::TimedOut:
            return scriptNamed(scriptName) +
                   QStringLiteral(" ran for longer than %1 seconds and was stopped.")
                       .arg(double(timeLimit.count()) / 1000.0);
        case JavaScriptEnd::Cancelled:
            return scriptNamed(scriptName) + QStringLiteral(" was stopped.");
        case JavaScriptEnd::OutOfMemory:
            return scriptNamed(scriptName) + QStringLiteral(" used more than %1 of memory and was stopped.")
                                                 .arg(memoryAmount(memoryLimit));
        case JavaScriptEnd::Threw:
        case JavaScriptEnd::Finished:
            break;
    }
    return std::nullopt;
}

ScriptOutcome transformInThisProcess(const QString& source, const QString& scriptName, const QString& text,
                                     const platform::JavaScriptLimits& limits) {
    const std::unique_ptr<JavaScriptContext> context = JavaScriptContext::make(limits);
    if (!context) {
        return failed(scriptNamed(scriptName) +
                      QStringLiteral(" could not be run: the JavaScript engine did not start."));
    }
    ScriptRun run(*context, scriptName, limits);
    if (auto message = run.failure(context->defineHelper(kEachLineHelper, kEachLineSource), {})) {
        return failed(*message);
    }
    // The program's own value means nothing; only what it defines counts.
    if (auto message = run.failure(context->evaluate(source, scriptName + QStringLiteral(".js")), {})) {
        return failed(*message);
    }
    QString working = text;
    if (auto message = run.applyWhole(QStringLiteral("pre"), working)) {
        return failed(*message);
    }
    if (auto message = run.applyPerLine(working)) {
        return failed(*message);
    }
    if (auto message = run.applyWhole(QStringLiteral("post"), working)) {
        return failed(*message);
    }
    return {true, working};
}

}  // namespace scrivloom
