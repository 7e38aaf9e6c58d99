/*
 * Draws only an outline, in the resolved colour.
 */
#include "Application/Shell/OutlineColorView.h"

#include <QPainter>

namespace scrivloom {

void OutlineColorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(resolvedColor(), kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the stroke on whole pixels, inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace scrivloom
