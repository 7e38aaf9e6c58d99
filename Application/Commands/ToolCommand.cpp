/*
 * Runs a command's text through an external program, or through a function doing that program's
 * work in this process, and turns the output into the command's result. runTool hands the text to
 * Pipette::run and, in its callback, either fails the run for oversized output or passes the
 * output through the handler. runInProcess adds a UTF-16 check in front of the tool and defers to
 * runCheckingInProcess, which runs the tool on a global queue and completes on the main queue.
 * Each path calls willRun() before any work starts.
 */
#include "Application/Commands/ToolCommand.h"

#include <memory>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Pipette.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

std::optional<QString> unchangedToolOutput(std::optional<QString> output) {
    return output;
}

std::optional<QString> cleanedDigestOutput(std::optional<QString> output) {
    if (!output) {
        return std::nullopt;
    }
    static const auto dashes = platform::CharacterSet::fromCharacters(u"-");
    // The inner trim comes first so a trailing newline does not shield the dash from the dash
    // pass; the outer trim removes the spaces that pass exposes.
    return platform::trimmingWhitespaceAndNewlines(
        platform::trimmingCharacters(platform::trimmingWhitespaceAndNewlines(*output), dashes));
}

void ToolCommand::runTool(const QString& program, const std::optional<QStringList>& arguments,
                          ToolOutputHandler handler, Completion completion) {
    willRun();
    Pipette::run(program, arguments, text,
                 [handler, completion = std::move(completion), title = name()](Pipette::ShellResult result) {
                     if (result.end == platform::ProcessEnd::OutputTooLarge) {
                         complete(completion, Pipette::stoppedForItsOutput(title), false);
                         return;
                     }
                     // Any other end, whatever the exit status, counts as success; the handler
                     // alone decides what text results.
                     complete(completion, handler(std::move(result.output)), true);
                 });
}

void ToolCommand::runInProcess(InProcessTool tool, ToolOutputHandler handler, Completion completion) {
    runCheckingInProcess(
        [tool = std::move(tool)](const QString& text) -> std::optional<QString> {
            // Checked before the tool runs, so a text with an unpaired surrogate gives no output.
            if (!platform::isWellFormedUtf16(text)) {
                return std::nullopt;
            }
            return tool(text);
        },
        handler, std::move(completion));
}

void ToolCommand::runCheckingInProcess(InProcessTool tool, ToolOutputHandler handler, Completion completion) {
    willRun();
    // Shared, so the closures stay copyable whatever the completion captures;
    // it is only ever called on the main queue.
    auto shared = std::make_shared<Completion>(std::move(completion));
    // Capturing text by value fixes the input at start; later changes to the command's text do not
    // reach the worker.
    platform::Dispatch::global().async([input = text, tool = std::move(tool), handler, shared] {
        std::optional<QString> output = tool(input);
        platform::Dispatch::main().async([output = std::move(output), handler, shared]() mutable {
            complete(*shared, handler(std::move(output)), true);
        });
    });
}

}  // namespace scrivloom
