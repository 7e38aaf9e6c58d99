#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

class FrontEditor;

// The records one run of a command leaves: its history entry, its run
// counter, the busy indicator and the front editor made read-only. Whoever
// runs commands keeps one per run, begun when the command reaches its first
// step (Command::start's `started`) and ended when it completes: the
// application's runner, a pipeline for each of its steps, the benchmarks.
// Commands never keep them; they only mark the moment their run starts.
// Main thread only. Nothing here can fail.
class RunRecords {
public:
    // How much of the records a run keeps. A whole run keeps all four. A step
    // of a pipeline counts as a run of its command and keeps the busy
    // indicator up while it works, but the pipeline's own run stands for it
    // in the history, and the pipeline's records lock the editor.
    enum class Scope { WholeRun, Step };

    explicit RunRecords(Scope scope = Scope::WholeRun) : scope_(scope) {}

    // The start of a run of `command`, in this order: "The Beginning" holding
    // the command's input when the history is empty; a placeholder entry for
    // the run (the command's title, now, no text, not successful); one more
    // on the command's run counter; the busy indicator (at once or after 5 s,
    // as `busy` says); and `editor`, when there is one, made read-only. A
    // step keeps only the counter and the busy indicator. A second call does
    // nothing: a run begins once.
    void begin(const Command& command, Command::BusyStart busy, FrontEditor* editor);
    // True once begin() was called: only a begun run has records to end.
    bool hasBegun() const { return begun_; }
    // The run's history entry, by which its end finds it; nothing before
    // begin() and for a step.
    std::optional<std::uint64_t> entryID() const { return entryID_; }

    // The end of the run: the busy count falls and `editor`, when given, is
    // made editable again (the caller passes none while other runs still
    // hold it). Nothing for a run that never began or has ended already.
    void end(FrontEditor* editor);
    // Puts `text` and `success` into the run's history entry: what Restore
    // brings back. An entry that is gone (trimmed away) or a run that made
    // none leaves the history as it is.
    void recordResult(const std::optional<QString>& text, bool success) const;

    // The run counter of `command`: the integer setting
    // settings::commandRunCount() of its Service name when set, else of its
    // title, clamped to the int range. It saturates at the largest 64-bit
    // value.
    static int runCount(const Command& command);

private:
    Scope scope_;
    bool begun_ = false;
    bool ended_ = false;
    std::optional<std::uint64_t> entryID_;
};

}  // namespace scrivloom
