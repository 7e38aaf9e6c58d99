#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

#include "Application/Pipelines/ScriptTransform.h"
#include "Platform/Foundation/Process.h"

namespace scrivloom {

// Limits of one run of a user's script.
struct ScriptLimits {
    // The longest the script may take, counted by the engine in the runner
    // from when the script starts; it stops the script then. The runner as
    // a whole, which also receives the text and sends the answer, is given
    // more (ScriptProcess.cpp): a single long operation of the engine, which
    // nothing interrupts, is ended with the runner then.
    std::chrono::milliseconds timeLimit{10'000};
    // Ends the run (and the runner) from any thread. May be null.
    std::shared_ptr<platform::ProcessCancellation> cancellation;
    // The most memory the run may take beyond what its engine holds once
    // started; 0: no limit.
    std::uint64_t memoryLimit = 0;
};

// Passes `text` through the script `source` (named `scriptName` in
// messages) as transformInThisProcess() does, but in a process of its own:
// the script runner, a helper program installed beside the application's
// modules. Blocks the calling thread until the run has ended; any thread,
// several at once. The runner ends with this process, however it ends.
//
// The runner's address space may grow by at most the memory limit once its
// engine has started, a bound the kernel holds at every mapping: no way of
// taking memory (strings joined or flattened, objects, the stores of typed
// arrays, written or not) gets past it, however fast, and an engine that
// cannot go on without memory ends only the runner. Such a run fails with
// "The script “tidy” used more than 64 MB of memory and was stopped.", as
// one stopped by the engine's own check does; so does a runner that ended
// without an answer while holding at least half the limit. The engine's
// error for a string longer than it takes, which it calls being out of
// memory, is said as the engine says it unless the run came near its limit
// (JavaScriptLimits::boundsTheProcess).
//
// The run fails, with a message for the person, as transformInThisProcess()
// says, and also when the runner cannot be found or started; when it ended
// without an answer below that share of its memory ("The script “tidy”
// failed: the script runner ended unexpectedly (signal 9)."); when the
// runner gave no answer long after the script's time ("The script “tidy” was
// stopped: the script runner gave no answer in 17 seconds."); and when the
// result could not become a note (more UTF-16 units than a note may hold
// bytes: "The script “tidy” was stopped: it wrote more than the 100 MB a
// note may hold.").
ScriptOutcome transformWithScript(const QString& source, const QString& scriptName, const QString& text,
                                  const ScriptLimits& limits);

}  // namespace scrivloom
