#pragma once

#include <vector>

#include "Application/Editor/UnreadableNotes.h"

namespace platform {
class UserDefaults;
}

namespace scrivloom {

// The texts kept beside the note (KeptNoteText) that no window on the screen
// has said where they are yet, kept in the settings (settings::keptTextsNotTold)
// across the end of the process: a text kept while the application ends (at
// its quit, or as its display goes away) is said by the next start. Each is
// listed under the file it is kept in. Safe to use from any thread; a
// settings file that cannot be written keeps the list for this run only.

// Adds `kept` to the list.
void rememberUntold(platform::UserDefaults& settings, const KeptNoteText& kept);

// Takes the text kept where `kept` is off the list.
void forgetUntold(platform::UserDefaults& settings, const KeptNoteText& kept);

// The texts on the list, in the order they were kept. One whose file is
// gone (the person moved or removed it) needs no telling and is taken off;
// so is an entry this version cannot read.
std::vector<KeptNoteText> untoldKeptTexts(platform::UserDefaults& settings);

}  // namespace scrivloom
