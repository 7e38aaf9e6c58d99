#include "Application/Commands/Pipette.h"

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Process.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

namespace {

void deliver(std::shared_ptr<Pipette::Completion> completion, std::optional<QString> output,
             std::optional<std::int32_t> status) {
    platform::Dispatch::main().async(
        [completion = std::move(completion), output = std::move(output), status]() mutable {
            if (*completion) {
                (*completion)(std::move(output), status);
            }
        });
}

}  // namespace

void Pipette::run(const QString& launchPath, const std::optional<QStringList>& arguments,
                  const std::optional<QString>& input, Completion completion) {
    // Held through a shared pointer so the closure stays copyable whatever
    // the completion captures; it is only ever called on the main queue.
    auto shared = std::make_shared<Completion>(std::move(completion));
    platform::Dispatch::global().async([launchPath, arguments, input, shared]() mutable {
        // A lone surrogate cannot travel as UTF-8 without loss, so such text is not sent at all.
        const auto bytes = input ? platform::encodedUtf8(*input) : std::nullopt;
        if (!bytes) {
            deliver(std::move(shared), std::nullopt, std::nullopt);
            return;
        }
        std::vector<std::string> argumentVector;
        for (const QString& argument : arguments.value_or(QStringList())) {
            argumentVector.push_back(argument.toStdString());
        }
        const auto result = platform::runProcess(launchPath.toStdString(), argumentVector,
                                                 std::string_view(bytes->constData(), bytes->size()));
        if (!result) {
            deliver(std::move(shared), std::nullopt, std::nullopt);
            return;
        }
        // Output that is not UTF-8 to the last byte is no text; the status still counts.
        deliver(std::move(shared), platform::decodedUtf8(result->output), result->status);
    });
}

void Pipette::runShell(const QString& commandLine, const std::optional<QString>& input,
                       Completion completion) {
    run(QStringLiteral("/bin/bash"), QStringList{QStringLiteral("-c"), commandLine}, input,
        std::move(completion));
}

}  // namespace scrivloom
