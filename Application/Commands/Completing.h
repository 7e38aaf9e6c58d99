#pragma once

#include <functional>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Reports the end of a run. A run without a completion does its work and
// reports nothing.
inline void complete(const Command::Completion& completion, std::optional<QString> text, bool success) {
    if (completion) {
        completion(std::move(text), success);
    }
}

// Runs `work` on `input` on a global queue and completes on the main queue with
// its result, a success when there is one: work that can take seconds on a
// large text keeps the window responsive while the busy indicator runs. The
// run owns its input, so it completes even when a newer command has replaced
// the one that started it.
void completeInBackground(QString input, Command::Completion completion,
                          std::function<std::optional<QString>(const QString& input)> work);

}  // namespace scrivloom
