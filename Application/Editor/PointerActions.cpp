/*
 * Handles mouse events ahead of the toolkit. A left press inside the selection is held in
 * pressInSelection_ and becomes either a copy drag, once the pointer travels the drag distance, or
 * a caret placement on release; dragStarted_ records which. after() uses linkAt, built on
 * characterIndexAt and the highlighter's link spans, to pick the pointer shape or open a clicked
 * link.
 */
#include "Application/Editor/PointerActions.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QTextBlock>
#include <QUrl>

#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteTextView.h"
#include "Platform/AppKit/Workspace.h"

namespace scrivloom {

bool PointerActions::pressed(QMouseEvent* event) {
    // Each press clears the previous press's state, so after() judges a release only by this
    // press.
    dragStarted_ = false;
    pressInSelection_.reset();
    const QTextCursor cursor = view_.textCursor();
    if (event->button() != Qt::LeftButton || !cursor.hasSelection()) {
        return false;
    }
    const int index = characterIndexAt(event->position().toPoint());
    if (index < cursor.selectionStart() || index >= cursor.selectionEnd()) {
        return false;
    }
    pressInSelection_ = event->position().toPoint();
    // Accepting the press keeps the toolkit from collapsing the selection at the press point.
    event->accept();
    return true;
}

bool PointerActions::moved(QMouseEvent* event) {
    if (!pressInSelection_) {
        return false;
    }
    // Until the pointer has travelled the drag distance, moves are still taken, so the toolkit
    // does not extend the selection meanwhile.
    if ((event->position().toPoint() - *pressInSelection_).manhattanLength() >=
        QApplication::startDragDistance()) {
        pressInSelection_.reset();
        dragStarted_ = true;
        auto* drag = new QDrag(&view_);
        drag->setMimeData(view_.createMimeDataFromSelection());
        // exec runs its own event loop and returns only when the drop has ended.
        drag->exec(Qt::CopyAction);
    }
    return true;
}

bool PointerActions::released(QMouseEvent* event) {
    if (!pressInSelection_) {
        return false;
    }
    pressInSelection_.reset();
    // A press in the selection that never became a drag acts as a click: the caret goes to the
    // release point.
    view_.setTextCursor(view_.cursorForPosition(event->position().toPoint()));
    return true;
}

void PointerActions::after(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->type() == QEvent::MouseMove) {
        if (event->buttons() == Qt::NoButton) {
            view_.viewport()->setCursor(linkAt(point) ? Qt::PointingHandCursor : Qt::IBeamCursor);
        }
        return;
    }
    if (event->button() == Qt::LeftButton && !dragStarted_ && !view_.textCursor().hasSelection()) {
        if (const std::optional<QString> link = linkAt(point)) {
            platform::Workspace::shared().openURL(QUrl(*link));
        }
    }
}

int PointerActions::characterIndexAt(const QPoint& point) const {
    const QTextCursor cursor = view_.cursorForPosition(point);
    int index = cursor.position();
    // The nearest cursor position can lie just after the pointed character: a point on the right
    // half of character 4 gets position 5, whose caret lies right of the point, so the index falls
    // back to 4.
    if (cursor.positionInBlock() > 0 && view_.cursorRect(cursor).left() > point.x()) {
        --index;
    }
    return index;
}

std::optional<QString> PointerActions::linkAt(const QPoint& point) const {
    const int index = characterIndexAt(point);
    const QTextBlock block = view_.document()->findBlock(index);
    if (!block.isValid()) {
        return std::nullopt;
    }
    const LinkSpan* link = scrivloom::linkAt(view_.highlighter().links(block), index - block.position());
    if (link == nullptr) {
        return std::nullopt;
    }
    return link->url;
}

}  // namespace scrivloom
