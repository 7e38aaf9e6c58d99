/*
 * Builds a label in tooltip colours on a text view's viewport and places it under or over the
 * caret, clamped to stay inside the viewport.
 */
#include "Application/Editor/CaretNotice.h"

#include <QPlainTextEdit>
#include <algorithm>

namespace scrivloom {

CaretNotice::CaretNotice(const QString& text, QPlainTextEdit& view)
    : QLabel(text, view.viewport()), view_(view) {
    setWordWrap(true);
    setMargin(4);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setFrameShape(QFrame::Box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CaretNotice::showAtCaret() {
    const QWidget* viewport = view_.viewport();
    // Never wider than the viewport; the max with 1 keeps the width positive when the viewport has
    // no width.
    setFixedWidth(std::min(sizeHint().width(), std::max(viewport->width(), 1)));
    setFixedHeight(heightForWidth(width()));
    const QRect caret = view_.cursorRect();
    int top = caret.bottom();
    if (top + height() > viewport->height()) {
        top = caret.top() - height();
    }
    // The left edge follows the caret but is pulled back so the right edge stays inside, and the
    // top is floored at 0.
    move(std::clamp(caret.left(), 0, std::max(viewport->width() - width(), 0)), std::max(top, 0));
    show();
    raise();
}

}  // namespace scrivloom
