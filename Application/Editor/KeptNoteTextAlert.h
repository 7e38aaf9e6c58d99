#pragma once

#include "Application/Editor/UnreadableNotes.h"
#include "Platform/AppKit/Alert.h"

namespace scrivloom {

// The alert that tells the person where a text kept beside the note is
// (the bytes of a note file that did not read as text, or a text that sync
// or a new order of paragraphs replaced), with the file names in it. The
// editor pane shows it as a sheet on its window, once for each kept text.
platform::Alert keptNoteTextAlert(const KeptNoteText& kept);

}  // namespace scrivloom
