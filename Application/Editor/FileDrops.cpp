/*
 * Decides which drags and drops the note takes: a drag that starts outside this application and
 * carries URLs is taken as a copy, and a drop hands each local file among its URLs to the
 * delegate, one by one.
 */
#include "Application/Editor/FileDrops.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace scrivloom {

void acceptFileDrag(QDragMoveEvent* event, DragDelegate* delegate, bool entering) {
    // A non-null source means the drag began in this application; the copy check applies only on
    // entering, so a later move is not refused for it.
    if (event->source() != nullptr || delegate == nullptr || !event->mimeData()->hasUrls() ||
        (entering && !event->possibleActions().testFlag(Qt::CopyAction))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void dropFiles(QDropEvent* event, DragDelegate* delegate) {
    if (delegate == nullptr || event->source() != nullptr) {
        event->ignore();
        return;
    }
    // Non-file URLs are skipped, yet the drop is still accepted as a copy.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            delegate->handleDrop(url);
        }
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace scrivloom
