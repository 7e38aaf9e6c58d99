/*
 * Recolours an image by drawing it onto a transparent premultiplied canvas, then filling the
 * canvas with the colour in source-in mode, so the colour appears only where the image had alpha.
 */
#include "Damask/ImageTinting.h"

#include <QPainter>

namespace damask {

platform::Image tintedImage(const platform::Image& image, const QColor& color) {
    const int width = static_cast<int>(image.size.width());
    const int height = static_cast<int>(image.size.height());
    if (width <= 0 || height <= 0 || image.pixels.isNull()) {
        return image;
    }
    QImage pixels(width, height, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    {
        QPainter painter(&pixels);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRectF(0, 0, width, height), image.pixels);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, width, height), color);
    }
    platform::Image tinted;
    tinted.pixels = std::move(pixels);
    tinted.size = image.size;
    tinted.isTemplate = false;
    tinted.accessibilityDescription = image.accessibilityDescription;
    return tinted;
}

}  // namespace damask
