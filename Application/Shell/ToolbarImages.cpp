/*
 * Draws each toolbar symbol by hand on a 64-by-64 transparent pixmap: toolbarImage splits the name
 * into a base and an optional ".fill" suffix, draws a ring for bases ending in ".circle" or
 * ".seal", then picks one helper by the base's exact name. The helpers assume the 64-unit canvas
 * with its centre at (32, 32) and draw with whatever pen and brush the caller set. Colours are
 * read from the application palette at each call, so an icon made before a palette change keeps
 * the old colours.
 */
#include "Application/Shell/ToolbarImages.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace scrivloom {

namespace {

// All helper coordinates are written for this side; changing it without them would misplace every
// shape.
constexpr int kSide = 64;

void drawLink(QPainter& painter) {
    // save and restore keep the translation and rotation from carrying over into later drawing
    // with the same painter.
    painter.save();
    painter.translate(32, 32);
    // Two overlapping rounded rectangles, turned -45 degrees about the centre, make the link.
    painter.rotate(-45);
    painter.drawRoundedRect(QRectF(-20, -7, 22, 14), 7, 7);
    painter.drawRoundedRect(QRectF(-2, -7, 22, 14), 7, 7);
    painter.restore();
}

void drawPin(QPainter& painter) {
    painter.drawEllipse(QPointF(32, 24), 8, 8);
    painter.drawLine(QPointF(32, 32), QPointF(32, 48));
}

void drawSidebarRight(QPainter& painter) {
    painter.drawRoundedRect(QRectF(10, 16, 44, 32), 5, 5);
    painter.drawLine(QPointF(40, 16), QPointF(40, 48));
}

void drawTextAppend(QPainter& painter) {
    for (const int y : {20, 30, 40}) {
        painter.drawLine(QPointF(12, y), QPointF(40, y));
    }
    painter.drawLine(QPointF(48, 36), QPointF(48, 52));
    painter.drawLine(QPointF(40, 44), QPointF(56, 44));
}

void drawCheckmark(QPainter& painter) {
    QPainterPath mark;
    mark.moveTo(22, 33);
    mark.lineTo(29, 40);
    mark.lineTo(43, 24);
    painter.drawPath(mark);
}

void drawClock(QPainter& painter) {
    painter.drawEllipse(QPointF(32, 32), 22, 22);
    painter.drawLine(QPointF(32, 32), QPointF(32, 18));
    painter.drawLine(QPointF(32, 32), QPointF(42, 38));
}

}  // namespace

QIcon toolbarImage(const QString& symbolName) {
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    // Example: "link.circle.fill" gives filled true and base "link.circle", since chopped(5) drops
    // the five characters of ".fill".
    const bool filled = symbolName.endsWith(QLatin1String(".fill"));
    const QString base = filled ? symbolName.chopped(5) : symbolName;
    // A ".seal" base gets the same plain ring as a ".circle" one.
    const bool inCircle = base.endsWith(QLatin1String(".circle")) || base.endsWith(QLatin1String(".seal"));
    if (inCircle) {
        painter.setPen(QPen(ink, 4));
        painter.setBrush(filled ? QBrush(ink) : QBrush(Qt::NoBrush));
        painter.drawEllipse(QPointF(32, 32), 28, 28);
    }
    // A filled circle carries its symbol cut out in the window colour.
    const QColor symbolInk = filled ? QApplication::palette().color(QPalette::Window) : ink;
    painter.setPen(QPen(symbolInk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The brush is cleared after the ring, so the symbols are stroked outlines and never filled.
    painter.setBrush(Qt::NoBrush);
    if (base == QLatin1String("link.circle")) {
        drawLink(painter);
    } else if (base == QLatin1String("pin.circle")) {
        drawPin(painter);
    } else if (base == QLatin1String("sidebar.right")) {
        drawSidebarRight(painter);
    } else if (base == QLatin1String("text.append")) {
        drawTextAppend(painter);
    } else if (base == QLatin1String("checkmark.seal")) {
        drawCheckmark(painter);
    } else if (base == QLatin1String("clock")) {
        drawClock(painter);
    } else if (!inCircle) {
        painter.drawEllipse(QPointF(32, 32), 26, 26);
    }
    // Painting ends before the pixmap goes into the icon, so the icon holds the finished image.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace scrivloom
