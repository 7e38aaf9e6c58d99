/*
 * Works out where a popup opens beside its anchor control, then sizes and places a widget by that
 * rule, or just below the anchor when it has no screen.
 */
#include "Application/Shell/PopupPlacement.h"

#include <QScreen>
#include <QWidget>

#include "Platform/AppKit/WindowPlacement.h"

namespace scrivloom {

QRect popupGeometry(const QRect& anchor, const QSize& size, const QRect& available) {
    const QSize fitted = size.boundedTo(available.size());
    int x = anchor.left();
    // A QRect's right() is left + width - 1. With an anchor at 900..999, a width of 200 and an
    // available right of 1023, 1099 exceeds 1023, so x becomes 800.
    if (x + fitted.width() - 1 > available.right()) {
        x = anchor.right() - fitted.width() + 1;
    }
    int y = anchor.bottom() + 1;
    if (y + fitted.height() - 1 > available.bottom()) {
        y = anchor.top() - fitted.height();
    }
    return platform::frameInside(QRect(QPoint(x, y), fitted), available);
}

void placePopup(QWidget& popup, const QWidget& anchor) {
    const QRect frame(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    const QScreen* screen = anchor.screen();
    popup.adjustSize();
    popup.setGeometry(screen != nullptr ? popupGeometry(frame, popup.size(), screen->availableGeometry())
                                        : QRect(frame.bottomLeft() + QPoint(0, 1), popup.size()));
}

}  // namespace scrivloom
