#pragma once

#include <QString>
#include <optional>

namespace scrivloom {

// How a command's outcome (an output and a success flag) reaches the result
// routine: which output is passed on and whether a missing output is shown
// to the user ("quiet" suppresses the "Oh, no!" message). Each action has one.
enum class CompletionKind {
    // The output as it came; every missing output is reported.
    AlwaysLoud,
    // The output as it came; nothing is ever reported (the command speaks
    // for itself, or has nothing to say).
    AlwaysQuiet,
    // The output as it came; a missing output is reported only on failure.
    SuccessDecides,
    // The output only on success; every missing output is reported.
    SuccessOnly,
    // The output only on success; a failure is not reported (a cancelled prompt).
    SuccessOnlyQuietFailure,
    // The output only on success; a success without output is not reported.
    SuccessOnlyQuietSuccess,
    // Never an output; only a failure is reported.
    StatusOnly,
    // Capture Screen: the output only on success; nothing is reported. The
    // screen capture also ends and shows the main window again after a
    // failure.
    ScreenCapture,
};

// What the result routine receives.
struct FinishArguments {
    std::optional<QString> output;
    bool quiet = false;

    bool operator==(const FinishArguments&) const = default;
};

FinishArguments finishArguments(CompletionKind kind, std::optional<QString> output, bool success);

}  // namespace scrivloom
