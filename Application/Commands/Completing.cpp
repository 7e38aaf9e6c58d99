/*
 * Runs a command's text work off the main thread and hands its optional result back to the main
 * queue, where complete() reports it.
 */
#include "Application/Commands/Completing.h"

#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

void completeInBackground(QString input, Command::Completion completion,
                          std::function<std::optional<QString>(const QString& input)> work) {
    platform::Dispatch::global().async(
        [input = std::move(input), completion = std::move(completion), work = std::move(work)]() mutable {
            std::optional<QString> result = work(input);
            // The result moves into a second task, so the completion is only called on the main
            // queue, after work has returned.
            platform::Dispatch::main().async(
                [completion = std::move(completion), result = std::move(result)]() mutable {
                    const bool success = result.has_value();
                    complete(completion, std::move(result), success);
                });
        });
}

}  // namespace scrivloom
