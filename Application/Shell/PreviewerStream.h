#pragma once

#include <functional>

#include "Application/Editor/NotePane.h"

namespace scrivloom {

class ActionRegistry;

// Streaming the note to the outside Markdown previewer (`StreamToMarked:`):
// while it is on, the editor copies the note to the previewer's pasteboard
// as it changes. Owned by the application delegate; the actions it is made
// with outlive it. Main thread only.
class PreviewerStream {
public:
    // Adds `StreamToMarked:` to `actions`. `frontEditor` answers the editor
    // whose note is streamed, or null.
    PreviewerStream(ActionRegistry& actions, std::function<NotePane*()> frontEditor);

    // Turns streaming on (opening the previewer and copying the note to its
    // pasteboard) or off.
    void streamToMarked();
    bool isStreamingToMarked() const { return isStreamingToMarked_; }

private:
    std::function<NotePane*()> frontEditor_;
    bool isStreamingToMarked_ = false;
};

}  // namespace scrivloom
