#pragma once

#include <cstdint>

namespace scrivloom {

class Command;
class FrontEditor;

// The records the start of a command run leaves. Whoever runs commands keeps
// them (the application's runner, a pipeline for its steps, the benchmarks),
// never the commands themselves: a command only marks the moment its run
// starts (Command::willRun through Command::start).

// The start of a run of `command`, in this order: "The Beginning" holding the
// command's input when the history is empty; a placeholder entry for the run
// (the command's title, now, no text, not successful); one more on the
// command's run counter; the busy indicator (at once when the command asks
// for it, else after 5 s); and `editor`, when there is one, made read-only.
// Answers the placeholder's entry id, by which the end of the run finds its
// entry. Cannot fail. Main thread only.
std::uint64_t recordRunStart(const Command& command, FrontEditor* editor);

}  // namespace scrivloom
