#include "Application/Editor/WideCaret.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimerEvent>
#include <cmath>

namespace scrivloom {

WideCaret::WideCaret(QPlainTextEdit& view) : QObject(&view), view_(view) {}

QRect WideCaret::box() const {
    // Only what is inside the viewport is ever painted, and so ever
    // repainted: a box that reached past it would never be wholly gone.
    const int spare = static_cast<int>(std::ceil(widening)) + 1;
    return view_.cursorRect().adjusted(-spare, 0, spare + 1, 0) & view_.viewport()->rect();
}

void WideCaret::restart() {
    blinkOn_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (view_.hasFocus() && flash > 0) {
        timer_.start(flash / 2, this);
    }
    refresh();
}

void WideCaret::stop() {
    timer_.stop();
    refresh();
}

void WideCaret::refresh() {
    // The box drawn before goes with the cursor's box now: a moved caret
    // leaves nothing behind, and the text drawn over its old place is the
    // text edit's own to repaint.
    view_.viewport()->update(painted_ + box());
}

void WideCaret::paint(QPainter& painter, const QRegion& repainted) {
    // Whatever of the caret drawn before lies outside what is repainted now
    // is still on show.
    painted_ -= repainted;
    if (!view_.hasFocus() || !blinkOn_ || view_.isReadOnly() || view_.textCursor().hasSelection()) {
        return;
    }
    const QRect caret = view_.cursorRect();
    painter.fillRect(QRectF(caret.left(), caret.top(), 1, caret.height()).adjusted(-widening, 0, widening, 0),
                     view_.palette().color(QPalette::Highlight));
    painted_ += box();
}

void WideCaret::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    blinkOn_ = !blinkOn_;
    refresh();
}

}  // namespace scrivloom
