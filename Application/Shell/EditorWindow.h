#pragma once

#include "Application/Editor/NotePane.h"

namespace scrivloom {

// A window whose content is the editor split view. The front-editor lookup
// walks the application's windows for these.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    // The editor pane of the first split view item, or null when that is not
    // an editor.
    virtual NotePane* textEditorViewController() = 0;
};

}  // namespace scrivloom
