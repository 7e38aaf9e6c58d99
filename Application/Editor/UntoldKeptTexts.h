#pragma once

#include <vector>

#include "Application/Editor/UnreadableNotes.h"

namespace platform {
class UserDefaults;
}

namespace scrivloom {

// The texts kept beside the note (KeptNoteText) that the person has not
// dismissed a notice of on a window on the screen yet, kept in the settings
// (settings::keptTextsNotTold) across the end of the process: a text kept
// while the application ends (at its quit, as its display goes away, or
// before its notice was answered) is said by the next start. Each is listed
// under the file it is kept in, before that file is written. Safe to use from any thread; a
// settings file that cannot be written keeps the list for this run only.

// Adds `kept` to the list, unless a text kept in the same file is on it;
// answers whether it added it.
bool rememberUntold(platform::UserDefaults& settings, const KeptNoteText& kept);

// Takes the text kept where `kept` is off the list.
void forgetUntold(platform::UserDefaults& settings, const KeptNoteText& kept);

// The texts on the list whose files are there, in the order they were kept.
// One whose file is gone from a folder that is there (the person moved or
// removed it, or the process ended before it was written) needs no telling
// and is taken off; so is an entry this version cannot read. One whose
// folder is missing (a share not mounted yet), or was missing until this
// process made it afresh (the folder renamed away while the program was not
// running), stays listed, unsaid, for a start that finds it.
std::vector<KeptNoteText> untoldKeptTexts(platform::UserDefaults& settings);

}  // namespace scrivloom
