#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Application/Commands/Command.h"

namespace scrivloom {

// The process-wide run history, oldest first: appended at the start of each
// run (RunRecords::begin), its run's entry completed by the result routine, read
// by the history list. In memory only. Main thread only.
std::vector<Command::RevertInfo>& commandHistory();

// ----- Keeping the run history (commandHistory()) bounded and whole

// At most this many entries besides "The Beginning" are kept ...
inline constexpr std::size_t kMaxHistoryEntries = 100;
// ... holding at most this much text (UTF-16 bytes) between them.
inline constexpr std::size_t kMaxHistoryTextBytes = std::size_t{64} * 1024 * 1024;

// Adds "The Beginning" holding `text` when the history is empty; nothing
// otherwise. The runner calls it with the whole note before a run of a
// selection, so that the first entry brings back the note, not the selection.
void recordFirstHistoryEntry(const QString& text);

// Appends the placeholder of a run titled `name` that starts now (no text,
// not successful) and answers its entry id, unique for the life of the
// process, so a run finds its own entry even when later runs added theirs.
std::uint64_t appendHistoryPlaceholder(const QString& name);

// Records a change of the whole note that no run made (another program's
// text, recognised text, an opened file, New Text) as a run's result is
// recorded: "The Beginning" holding `before` when the history is empty, then
// an entry titled `name` holding `after`, so that restoring the entry
// before it brings the old note back.
void recordNoteChange(const QString& name, const QString& before, const QString& after);

// Drops the oldest entries after "The Beginning" until the limits above hold,
// but never the newest entry.
// A run whose entry was dropped finds none when it ends and leaves the history alone.
void trimCommandHistory();

}  // namespace scrivloom
