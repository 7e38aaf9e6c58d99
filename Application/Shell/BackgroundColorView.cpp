/*
 * Paints the whole view in the colour NamedColorView resolves for it.
 */
#include "Application/Shell/BackgroundColorView.h"

#include <QPainter>

namespace scrivloom {

void BackgroundColorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), resolvedColor());
}

}  // namespace scrivloom
