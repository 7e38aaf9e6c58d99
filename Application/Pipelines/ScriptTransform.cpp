#include "Application/Pipelines/ScriptTransform.h"

#include <optional>

#include "Platform/Text/LineViews.h"

namespace scrivloom {

namespace {

using platform::JavaScriptContext;
using platform::JavaScriptEnd;
using platform::JavaScriptOutcome;

class ScriptRun {
public:
    ScriptRun(JavaScriptContext& context, const QString& scriptName, const platform::JavaScriptLimits& limits)
        : context_(context), scriptName_(scriptName), limits_(limits) {}

    // The message for an outcome that did not finish, or for a function
    // that finished with nothing; nothing when the outcome gives a text.
    std::optional<QString> failure(const JavaScriptOutcome& outcome, const QString& function,
                                   std::optional<qsizetype> line = std::nullopt) const {
        const QString script = QStringLiteral("The script \u201C%1\u201D").arg(scriptName_);
        switch (outcome.end) {
            case JavaScriptEnd::Threw:
                return script + QStringLiteral(" failed: ") + outcome.text;
            case JavaScriptEnd::TimedOut:
                return script + QStringLiteral(" ran for longer than %1 seconds and was stopped.")
                                    .arg(double(limits_.timeLimit.count()) / 1000.0);
            case JavaScriptEnd::Cancelled:
                return script + QStringLiteral(" was stopped.");
            case JavaScriptEnd::Finished:
                break;
        }
        if (!outcome.undefined || function.isEmpty()) {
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

    std::optional<QString> applyPerLine(QString& text) {
        const QString function = QStringLiteral("perLine");
        if (!context_.isDefined(function)) {
            return std::nullopt;
        }
        QString joined;
        const std::vector<QStringView> lines = platform::lineViews(text);
        for (std::size_t index = 0; index < lines.size(); ++index) {
            const JavaScriptOutcome outcome =
                context_.call(function, {lines[index], static_cast<double>(index)});
            if (auto message = failure(outcome, function, qsizetype(index))) {
                return message;
            }
            joined += outcome.text;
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

ScriptOutcome transformWithScript(const QString& source, const QString& scriptName, const QString& text,
                                  const platform::JavaScriptLimits& limits) {
    const std::unique_ptr<JavaScriptContext> context = JavaScriptContext::make(limits);
    if (!context) {
        return failed(
            QStringLiteral("The script \u201C%1\u201D could not be run: the JavaScript engine did not start.")
                .arg(scriptName));
    }
    ScriptRun run(*context, scriptName, limits);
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
