#pragma once

#include <QPoint>
#include <QString>
#include <optional>

class QMouseEvent;

namespace scrivloom {

class NoteTextView;

// What the pointer does in the note's view besides placing the caret and
// selecting: a press inside the selection that becomes a drag takes the
// selected text out as a copy (the toolkit's own drag would also offer to
// move it away), a click on a link opens it (Workspace), and the pointer
// shows a hand over a link. The view asks it first at each mouse event and
// leaves to the toolkit what it does not take. Owned by the view; main
// thread only.
class PointerActions {
public:
    explicit PointerActions(NoteTextView& view) : view_(view) {}

    // Each answers whether it took the event; the view hands one it did
    // not take to the toolkit, then tells after().
    bool pressed(QMouseEvent* event);
    bool moved(QMouseEvent* event);
    bool released(QMouseEvent* event);
    // After the toolkit had a move or a release.
    void after(QMouseEvent* event);

    // The link under `point` (viewport coordinates), if any.
    std::optional<QString> linkAt(const QPoint& point) const;
    // The character under `point` (viewport coordinates): the inset and
    // scrolling are taken into account, and a point right of a character's
    // middle still counts as that character.
    int characterIndexAt(const QPoint& point) const;

private:
    NoteTextView& view_;
    // A press inside the selection waits to see whether it becomes a drag.
    std::optional<QPoint> pressInSelection_;
    bool dragStarted_ = false;
};

}  // namespace scrivloom
