#include "Application/Shell/PopupPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace scrivloom {

namespace {

// Slides [start, start + length) inside [low, high], the low edge winning
// when the span is longer than the room.
int clampInto(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length + 1));
}

}  // namespace

QRect popupGeometry(const QRect& anchor, const QSize& size, const QRect& available) {
    const QSize fitted = size.boundedTo(available.size());
    int x = anchor.left();
    if (x + fitted.width() - 1 > available.right()) {
        x = anchor.right() - fitted.width() + 1;
    }
    int y = anchor.bottom() + 1;
    if (y + fitted.height() - 1 > available.bottom()) {
        y = anchor.top() - fitted.height();
    }
    x = clampInto(x, fitted.width(), available.left(), available.right());
    y = clampInto(y, fitted.height(), available.top(), available.bottom());
    return {QPoint(x, y), fitted};
}

void placePopup(QWidget& popup, const QWidget& anchor) {
    const QRect frame(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    const QScreen* screen = anchor.screen();
    popup.adjustSize();
    popup.setGeometry(screen != nullptr ? popupGeometry(frame, popup.size(), screen->availableGeometry())
                                        : QRect(frame.bottomLeft() + QPoint(0, 1), popup.size()));
}

}  // namespace scrivloom
