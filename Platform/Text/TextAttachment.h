#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace platform {

// An image as styled text holds it: the pixels, the size it is drawn at (in
// points, which may differ from the pixel size), and whether it is a template,
// a shape meant to be drawn in the colour of the text around it.
struct Image {
    QImage pixels;
    QSizeF size;
    bool isTemplate = false;
    QString accessibilityDescription;

    // An image drawn at its pixel size.
    static Image fromPixels(QImage pixels, bool isTemplate = false);

    bool operator==(const Image&) const = default;
};

// Content that stands in the text as one object-replacement character.
struct TextAttachment {
    std::optional<Image> image;
    // Where the attachment is drawn, relative to the baseline.
    QRectF bounds;

    bool operator==(const TextAttachment&) const = default;
};

}  // namespace platform
