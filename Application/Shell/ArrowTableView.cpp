/*
 * Makes a table view select single whole rows and lets its owner select a row by number. Each key
 * goes to the ArrowKeys closures, with the selected row, before the table handles it.
 */
#include "Application/Shell/ArrowTableView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace scrivloom {

ArrowTableView::ArrowTableView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ArrowTableView::selectedRow() const {
    if (selectionModel() == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ArrowTableView::selectRow(int row) {
    if (model() == nullptr || selectionModel() == nullptr) {
        return;
    }
    // An out-of-range row, such as -1 or rowCount(), leaves nothing selected instead of selecting
    // nothing valid.
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ArrowTableView::keyPressEvent(QKeyEvent* event) {
    dispatch(*event, selectedRow());
    QTableView::keyPressEvent(event);
}

}  // namespace scrivloom
