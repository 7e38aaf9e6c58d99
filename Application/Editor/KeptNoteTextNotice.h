#pragma once

#include <QString>

#include "Application/Editor/UnreadableNotes.h"

namespace scrivloom {

// The words that tell the person where a text kept beside the note is (the
// bytes of a note file or a record that did not read as text, or a text that
// sync or a new order of paragraphs replaced), with the file names in them:
// what happened, then where the text is. The editor pane says them in the
// window's bar until the person dismisses them. `whileRearranging`: the
// note's paragraphs are being rearranged, and the table still shows this
// computer's text; a pulled text that replaced it on disk waits, and the
// words say what saving the new order will do with it.
QString keptNoteTextNotice(const KeptNoteText& kept, bool whileRearranging = false);

// What a kept text is told for: its kind and the file it came from (the note
// file, or the record file). Texts kept again and again for one cause (a
// record damaged at each pull, whether a link or bytes that bring no text)
// fold into one line of the bar.
QString keptNoteTextCause(const KeptNoteText& kept);

}  // namespace scrivloom
