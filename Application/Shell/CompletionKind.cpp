/*
 * Turns a command's outcome into what the result routine receives, following the table of
 * CompletionKind. Each kind decides whether the output passes on as it came or only on success,
 * and whether a missing output stays quiet.
 */
#include "Application/Shell/CompletionKind.h"

#include <utility>

namespace scrivloom {

FinishArguments finishArguments(CompletionKind kind, std::optional<QString> output, bool success) {
    // Moves the output out only on success. Each branch below calls it at most once.
    auto onlyOnSuccess = [&]() -> std::optional<QString> {
        return success ? std::move(output) : std::nullopt;
    };
    switch (kind) {
        case CompletionKind::AlwaysLoud:
            return {std::move(output), false};
        case CompletionKind::AlwaysQuiet:
            return {std::move(output), true};
        case CompletionKind::SuccessDecides:
            return {std::move(output), success};
        case CompletionKind::SuccessOnly:
            return {onlyOnSuccess(), false};
        case CompletionKind::SuccessOnlyQuietFailure:
            // For example, a cancelled prompt gives success false and therefore {nothing, quiet}:
            // no output and no alert.
            return {onlyOnSuccess(), !success};
        case CompletionKind::SuccessOnlyQuietSuccess:
            return {onlyOnSuccess(), success};
        case CompletionKind::StatusOnly:
            return {std::nullopt, success};
        case CompletionKind::ScreenCapture:
            return {onlyOnSuccess(), true};
    }
    // Reached only for a value outside the enumerators. It passes no output and is not quiet, so
    // the missing output is reported.
    return {std::nullopt, false};
}

}  // namespace scrivloom
