#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "Platform/JavaScript/JavaScriptContext.h"

namespace scrivloom {

// What running a script over a text gave.
struct ScriptOutcome {
    bool success = false;
    // On success the new text; on failure a message for the user.
    QString text;
    // After a run in a process of its own (transformWithScript): the most
    // memory that process held from the start of its engine, in bytes (its
    // own peak resident size); 0 when it did not run or ran in this
    // process. Not passed between processes.
    std::uint64_t peakMemory = 0;
};

// Passes `text` through the script `source` (named `scriptName` in messages)
// in a context of its own, in this process (the script runner's work; the
// application runs scripts through transformWithScript(), ScriptProcess.h):
// 1. the whole program runs once;
// 2. a global "pre", when defined, gets the text and returns the new one;
// 3. a global "perLine", when defined, gets each line (split at every line
//    feed, carriage return and Unicode line or paragraph separator, each on
//    its own; "" is one empty line) and its zero-based index, and the string
//    forms of its results are joined with nothing between them, so a script
//    that keeps lines apart returns each line with its own line break;
// 4. a global "post", when defined, gets that result and returns the final one.
// Every result is taken in its string form (42 gives "42", null "null").
// A script that defines none of the three gives the text back unchanged.
// The run fails, and no text comes of it, when the program or any of the
// functions throws (a syntax error included), when one of the functions
// returns nothing (undefined), when the engine cannot start, and when the
// run passes the time or memory limit of `limits` or is cancelled through it.
ScriptOutcome transformInThisProcess(const QString& source, const QString& scriptName, const QString& text,
                                     const platform::JavaScriptLimits& limits);

// How every message names the script: "The script “tidy”".
QString scriptNamed(const QString& scriptName);

// Why a run of the script `scriptName` was stopped, for an end other than
// Finished and Threw ("The script “tidy” ran for longer than 10 seconds and
// was stopped."); nothing for those two.
std::optional<QString> scriptStopped(const QString& scriptName, platform::JavaScriptEnd end,
                                     std::chrono::milliseconds timeLimit, std::uint64_t memoryLimit);

}  // namespace scrivloom
