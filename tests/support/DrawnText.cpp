#include "tests/support/DrawnText.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace support {

DrawnText drawText(const QString& text, QSize size) {
    QImage image = blankImage(size);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(56);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QPoint baseline(60, 120);
    painter.drawText(baseline, text);
    painter.end();
    return {image, QFontMetrics(font).tightBoundingRect(text).translated(baseline)};
}

QImage blankImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace support
