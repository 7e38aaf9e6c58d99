#include "Application/Commands/ToolCommand.h"

#include "Application/Commands/Completing.h"
#include "Application/Commands/Pipette.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Trimming.h"

namespace scrivloom {

std::optional<QString> unchangedToolOutput(std::optional<QString> output) {
    return output;
}

std::optional<QString> cleanedDigestOutput(std::optional<QString> output) {
    if (!output) {
        return std::nullopt;
    }
    static const auto dashes = platform::CharacterSet::fromCharacters(u"-");
    return platform::trimmingWhitespaceAndNewlines(
        platform::trimmingCharacters(platform::trimmingWhitespaceAndNewlines(*output), dashes));
}

void ToolCommand::runTool(const QString& program, const std::optional<QStringList>& arguments,
                          ToolOutputHandler handler, Completion completion) {
    willRun();
    Pipette::run(program, arguments, text,
                 [handler, completion = std::move(completion)](std::optional<QString> output,
                                                               std::optional<std::int32_t>) {
                     complete(completion, handler(std::move(output)), true);
                 });
}

}  // namespace scrivloom
