#pragma once

#include <QTreeView>

#include "Application/Shell/ArrowKeys.h"

namespace scrivloom {

// An outline view that hands its arrow and Return keys to its owner's
// closures before handling them itself.
class ArrowOutlineView : public QTreeView, public ArrowKeys {
    Q_OBJECT

public:
    explicit ArrowOutlineView(QWidget* parent = nullptr);

    // The selected item's row among the visible rows, or -1 when none is.
    int selectedRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace scrivloom
