#pragma once

#include <QLabel>

class QContextMenuEvent;

namespace scrivloom {

// A label beside the note whose text a person can select with the mouse and
// copy from its menu (Copy, for what is selected), while the keyboard stays
// with the note: a click on the label, to select or not, never gives it the
// focus, so the keys typed next go where they went before. (Qt gives a
// selectable label the focus at a click, and offers it no menu.) Selecting
// can be switched off and on, for a label whose text changes too often to
// keep what selecting needs (a document of its own, laid out again for each
// text). Main thread only.
class SelectableLabel : public QLabel {
public:
    explicit SelectableLabel(QWidget* parent = nullptr);

    // Whether the mouse selects the text; switching it off drops the
    // selection.
    void setSelectable(bool selectable);
    bool isSelectable() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace scrivloom
