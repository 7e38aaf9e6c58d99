#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/Application/NoteLife/NoteLifeEvents.h"

namespace note_life {

// A run written out: the events of a loss the simulation found, or that a
// person or a probe found and the simulation was taught to reach. Each is
// played as CI plays its seeds, and must keep every rule.
struct FixedRow {
    const char* name;
    // What went wrong before it was mended, in words.
    const char* loss;
    // The rules (NoteLifeInvariants.h) the loss broke: the row checks them.
    // The seeds check every rule; a row stays on its own loss, so that it
    // holds once that loss is mended, whatever other is still open.
    std::set<int> rules;
    std::vector<Event> events;
};

const std::vector<FixedRow>& fixedRows();

}  // namespace note_life
