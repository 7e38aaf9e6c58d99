/*
 * Connects the linesMoved and lineChanged signals of each shown document's layout to repaints of
 * the view's viewport, clipped to it. Each repaint is announced again as an updateRequest with no
 * scroll, so the line-number gutter redraws the numbers that changed.
 */
#include "Application/Editor/LineRepaints.h"

#include <QRegion>
#include <QTextBlock>
#include <QtMath>
#include <algorithm>

#include "Application/Editor/ChangedArea.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/ScrivloomLayoutManager.h"

namespace scrivloom {

LineRepaints::LineRepaints(NoteTextView& view) : QObject(&view), view_(view) {}

void LineRepaints::follow(QTextDocument* shown) {
    if (auto* layout = qobject_cast<ScrivloomLayoutManager*>(shown->documentLayout())) {
        // UniqueConnection keeps a document followed twice from repainting twice. A layout that is
        // not a ScrivloomLayoutManager is not followed.
        connect(layout, &ScrivloomLayoutManager::linesMoved, this, &LineRepaints::linesMoved,
                Qt::UniqueConnection);
        connect(layout, &ScrivloomLayoutManager::lineChanged, this, &LineRepaints::lineChanged,
                Qt::UniqueConnection);
    }
}

void LineRepaints::linesMoved(const QTextBlock& block) {
    // A document put aside meanwhile has no lines in view.
    if (block.document() != view_.document()) {
        return;
    }
    QRect moved = view_.viewport()->rect();
    // The area runs from one pixel above the block's top, clamped at 0, to the viewport's bottom.
    moved.setTop(
        std::max(0, qFloor(view_.blockBoundingGeometry(block).translated(view_.contentOffset()).top()) - 1));
    repaint(moved);
}

void LineRepaints::lineChanged(const QTextBlock& block, int position) {
    if (block.document() != view_.document()) {
        return;
    }
    QRectF shown = view_.blockBoundingGeometry(block).translated(view_.contentOffset());
    // The area is widened to at least the viewport's right edge and one pixel up and down, then
    // handed to changedArea with the edit's position.
    shown.setRight(std::max(shown.right(), qreal(view_.viewport()->width())));
    repaint(changedArea(block, position, shown.adjusted(0, -1, 0, 1)));
}

void LineRepaints::repaint(const QRegion& area) {
    const QRegion shown = area & view_.viewport()->rect();
    if (!shown.isEmpty()) {
        view_.viewport()->update(shown);
        // A dy of 0 tells the gutter this is no scroll, so it compares its labels and redraws only
        // the ones that changed.
        emit view_.updateRequest(shown.boundingRect(), 0);
    }
}

}  // namespace scrivloom
