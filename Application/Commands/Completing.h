#pragma once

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

}  // namespace scrivloom
