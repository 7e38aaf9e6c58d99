/*
 * Computes window frames from rectangles and applies them to widgets. Each pure rule builds a
 * candidate frame and passes it through frameInside, which cuts it to the usable area and slides
 * it in. The widget side reads the decoration as the gap between a window's frame and inner
 * geometry, and finds a screen's usable area. setWindowFrame sets the inside of a frame, and
 * placeCentredOver chains these steps.
 */
#include "Platform/AppKit/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform {

namespace {

// Slides [start, start + length) inside [low, high], the low edge winning
// when the span is longer than the room.
int clampInto(int start, int length, int low, int high) {
    // QRect's right edge is left + width - 1, hence the +1. Start 900, length 300 and room 0..1023
    // give min(900, 724) = 724, so the span ends at 1023.
    return std::max(low, std::min(start, high - length + 1));
}

}  // namespace

// A 1000x800 frame at (1800, 100) in a 1920x1080 area keeps its size and moves to x = min(1800,
// 920) = 920, while y stays 100.
QRect frameInside(const QRect& frame, const QRect& available) {
    const QSize fitted = frame.size().boundedTo(available.size());
    return {QPoint(clampInto(frame.left(), fitted.width(), available.left(), available.right()),
                   clampInto(frame.top(), fitted.height(), available.top(), available.bottom())),
            fitted};
}

QRect frameCentredOver(const QRect& over, const QSize& size, const QRect& available) {
    QRect frame(QPoint(), size);
    frame.moveCenter(over.center());
    return frameInside(frame, available);
}

QRect frameHungFrom(const QRect& hung, const QSize& size, const QRect& available) {
    // A width of 600 under a 400-wide frame at x 100 starts at 100 + (-200)/2 = 0; frameInside
    // then pulls it back in if needed.
    return frameInside(QRect(QPoint(hung.left() + (hung.width() - size.width()) / 2, hung.top()), size),
                       available);
}

QRect frameBeside(const QRect& anchor, const QSize& size, const QRect& available) {
    const QSize fitted = size.boundedTo(available.size());
    const int roomRight = available.right() - anchor.right();
    const int roomLeft = anchor.left() - available.left();
    int x = anchor.right() + 1;
    // The frame goes left only when the right lacks room and the left either fits or has more. An
    // anchor spanning x 1400..1799 in 0..1919 with width 300 leaves 120 on the right and 1400 on
    // the left, so x = 1100.
    if (roomRight < fitted.width() && (roomLeft >= fitted.width() || roomLeft > roomRight)) {
        x = anchor.left() - fitted.width();
    }
    return frameInside(QRect(QPoint(x, anchor.top()), fitted), available);
}

QMargins decorationOf(const QWidget& window, const QWidget* like) {
    const auto decoration = [](const QWidget& framed) {
        const QRect outer = framed.frameGeometry();
        const QRect inner = framed.geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    const QMargins own = decoration(window);
    // A window that already reports a decoration uses its own. A null or hidden `like` cannot lend
    // one, so the null margins come back.
    if (!own.isNull() || like == nullptr || !like->isVisible()) {
        return own;
    }
    return decoration(*like);
}

QRect availableAreaOf(const QWidget* widget) {
    const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Without any screen at all, the result is an empty rectangle.
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void setWindowFrame(QWidget& window, const QRect& frame, const QMargins& decoration) {
    window.setGeometry(frame.marginsRemoved(decoration));
}

void placeCentredOver(QWidget& window, const QWidget* over) {
    const QRect available = availableAreaOf(over);
    const QMargins decoration = decorationOf(window, over);
    setWindowFrame(window,
                   frameCentredOver(over != nullptr ? over->frameGeometry() : available,
                                    window.size().grownBy(decoration), available),
                   decoration);
}

}  // namespace platform
