#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Application/Pipelines/ScriptTransform.h"

namespace scrivloom {

// What the application and the script runner (ScriptProcess.h) tell each
// other over the runner's standard input and output, each side in one piece.
// Texts travel as their UTF-16 units, so any text, unpaired surrogates
// included, arrives as it was sent. Both sides are built from this one
// source, so no version of the layout ever meets another.

// One run of a script over a text, within limits.
struct ScriptRequest {
    QString source;
    QString scriptName;
    QString text;
    std::chrono::milliseconds timeLimit{0};
    std::uint64_t memoryLimit = 0;
};

std::string encodedRequest(const ScriptRequest& request);
// Nothing when `bytes` are not one whole request.
std::optional<ScriptRequest> decodedRequest(std::string_view bytes);

std::string encodedOutcome(const ScriptOutcome& outcome);
// Nothing when `bytes` are not one whole outcome (the runner ended before it
// had answered).
std::optional<ScriptOutcome> decodedOutcome(std::string_view bytes);

// The most bytes an encoded outcome with a text of `units` UTF-16 units takes.
std::uint64_t encodedOutcomeBytes(std::uint64_t units);

}  // namespace scrivloom
