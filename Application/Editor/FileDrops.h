#pragma once

#include <QUrl>

class QDragMoveEvent;
class QDropEvent;

namespace scrivloom {

// Receives the files dropped on the note.
class DragDelegate {
public:
    virtual ~DragDelegate() = default;
    // One dropped file, as a file URL.
    virtual void handleDrop(const QUrl& item) = 0;
};

// Takes a drag over the note as a copy of files from outside when
// `delegate` (may be null) is there to take them; `entering`: the drag has
// just come over the note, and must offer to copy. Drags that start in this
// application (text of the note itself) are refused. Main thread only.
void acceptFileDrag(QDragMoveEvent* event, DragDelegate* delegate, bool entering);
// Hands `delegate` each local file of a drop from outside, as a copy.
void dropFiles(QDropEvent* event, DragDelegate* delegate);

}  // namespace scrivloom
