/*
 * Wraps Fusion through QProxyStyle and changes two things. drawPrimitive lets Fusion draw check
 * and radio indicators, then strokes an outline over them. standardIcon answers the
 * toolbar-extension icon with a QIcon whose engine paints each time it is asked, and passes every
 * other icon to Fusion.
 */
#include "Platform/AppKit/AppearanceStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <QStyleOption>

namespace platform {

namespace {

// Paints "»" in the application palette's button text each time it is
// asked: a picture made once would keep the ink of the appearance in force
// when it was made, and the bars make theirs before a change of appearance.
class OverflowMarkEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Every mode but Disabled, including Selected, takes the Active colour group.
        const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        painter->save();
        painter->setPen(QApplication::palette().color(group, QPalette::ButtonText));
        QFont font = QApplication::font();
        // Three quarters of the height, at least 8 pixels: a 16-pixel rect gives a 12-pixel font,
        // and an 8-pixel rect gives 8 rather than 6.
        font.setPixelSize(std::max(8, rect.height() * 3 / 4));
        font.setBold(true);
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("»"));
        painter->restore();
    }
    // Draws into a transparent pixmap through paint, so both ways of asking for the mark give the
    // same ink.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap drawn(size);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return drawn;
    }
    QIconEngine* clone() const override { return new OverflowMarkEngine; }
};

}  // namespace

AppearanceStyle::AppearanceStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppearanceStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    // Fusion draws first, so the outline lands on top of its indicator.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(option->palette.color(QPalette::Mid));
    // A half-pixel inset puts a one-pixel pen on pixel centres inside the rect: a 16×16 rect is
    // stroked from 0.5 to 15.5.
    const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorCheckBox) {
        painter->drawRect(edge);
    } else {
        painter->drawEllipse(edge);
    }
    painter->restore();
}

QIcon AppearanceStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                    const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        // A new engine for each request; the QIcon takes ownership of it.
        return QIcon(new OverflowMarkEngine);
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace platform
