/*
 * Makes a tree view select single whole rows, and hands each key to the ArrowKeys closures before
 * the tree view moves the selection; the row it passes is the selection's position among the
 * visible rows.
 */
#include "Application/Shell/ArrowOutlineView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace scrivloom {

ArrowOutlineView::ArrowOutlineView(QWidget* parent) : QTreeView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ArrowOutlineView::selectedRow() const {
    if (selectionModel() == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return -1;
    }
    // The outline's row number counts every visible item above it.
    int row = 0;
    // Steps upward through the visible rows, so the third visible row gives 2 whatever its depth.
    for (QModelIndex index = indexAbove(rows.first()); index.isValid(); index = indexAbove(index)) {
        ++row;
    }
    return row;
}

void ArrowOutlineView::keyPressEvent(QKeyEvent* event) {
    dispatch(*event, selectedRow());
    QTreeView::keyPressEvent(event);
}

}  // namespace scrivloom
