#pragma once

#include <QTableView>

#include "Application/Shell/ArrowKeys.h"

namespace scrivloom {

// A table view that hands its arrow and Return keys to its owner's closures
// before handling them itself.
class ArrowTableView : public QTableView, public ArrowKeys {
    Q_OBJECT

public:
    explicit ArrowTableView(QWidget* parent = nullptr);

    // The selected row, or -1 when none is.
    int selectedRow() const;
    // Selects `row` alone and makes it current; -1 clears the selection.
    void selectRow(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace scrivloom
