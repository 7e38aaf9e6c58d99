#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <string>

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

// The bytes of a small PNG file whose header claims `width` × `height`
// pixels (its checksum made to match), as a hostile or damaged file does.
std::string pngClaimingSize(quint32 width, quint32 height);

}  // namespace support
