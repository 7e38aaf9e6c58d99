#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace support {

struct DrawnText {
    QImage image;
    QRect textBounds;  // where the text was drawn, in pixels, y down
};

// Black text on a white image, large enough for text recognition to read
// without doubt; the fixture of the recognition tests.
DrawnText drawText(const QString& text, QSize size = {900, 200});

// A white image with nothing on it.
QImage blankImage(QSize size = {640, 480});

}  // namespace support
