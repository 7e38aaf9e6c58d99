#pragma once

#include "Platform/AppKit/FilePanels.h"

namespace scrivloom {

// The save panel for writing the note to a file of the person's choosing
// (Export Text…, Save Elsewhere… at quit): plain text or Markdown, opening
// in the documents folder (the home folder when there is none) with
// "Note.txt" offered as the name.
platform::SavePanel noteFilePanel();

}  // namespace scrivloom
