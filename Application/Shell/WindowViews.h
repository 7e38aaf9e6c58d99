#pragma once

#include <functional>

#include "Application/Editor/NotePane.h"

namespace scrivloom {

// Gives the main window its on-demand views: the paragraph-rearranging table
// and the command history list, whose previews go to the editor that
// `frontEditor` answers (null: no window holds one), asked at each preview.
void installWindowViews(std::function<NotePane*()> frontEditor);

}  // namespace scrivloom
