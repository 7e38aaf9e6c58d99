#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include "Application/Editor/SelectableLabel.h"

namespace scrivloom {

// A strip one line of text high that lays a label over its whole width, for
// a text that changes with every key (the caret's place). Its size never
// follows what the label shows, so showing a new text asks no layout around
// it to be done again before the key is drawn, and never widens what holds
// it: it wants the width of `widest`, the longest text it is meant to show
// whole, and a longer one is cut at its edge. The label can be selected
// with the mouse, but only takes on what that needs (a document of its own,
// rebuilt and laid out for each text it shows) while the mouse is over it or
// some of its text is selected; like any selectable label beside the note,
// it never takes the keyboard. The label becomes the strip's child. Main
// thread only.
class StatusLine : public QWidget {
public:
    StatusLine(SelectableLabel* label, const QString& widest, QWidget* parent = nullptr);

    QSize sizeHint() const override { return wanted_; }
    QSize minimumSizeHint() const override { return wanted_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SelectableLabel* label_;
    QSize wanted_;
};

}  // namespace scrivloom
