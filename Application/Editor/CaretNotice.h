#pragma once

#include <QLabel>

class QPlainTextEdit;

namespace scrivloom {

// A notice shown beside the caret of a text view, over the text: a label in
// the tooltip colours that mouse clicks pass through (the caret and the
// selection still move under it). Made as a child of the view's viewport,
// which owns it. Main thread only.
class CaretNotice : public QLabel {
public:
    CaretNotice(const QString& text, QPlainTextEdit& view);

    // Shows the notice below the caret, where the eye is; above it when the
    // caret is on the last visible line; always wholly inside the text.
    void showAtCaret();

private:
    QPlainTextEdit& view_;
};

}  // namespace scrivloom
