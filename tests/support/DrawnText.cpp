/*
 * Builds image fixtures for recognition tests: white RGB32 canvases, black text drawn at a known
 * spot together with its pixel bounds, and PNG bytes whose header claims a chosen size.
 */
#include "tests/support/DrawnText.h"

#include <zlib.h>

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QtEndian>

namespace support {

DrawnText drawText(const QString& text, QSize size) {
    QImage image = blankImage(size);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(56);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // tightBoundingRect is relative to the baseline, so translating it by this point puts
    // textBounds in image pixels.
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

std::string pngClaimingSize(quint32 width, quint32 height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    blankImage({4, 4}).save(&buffer, "PNG");
    // The signature (8 bytes), then the header chunk: length, "IHDR", width,
    // height, five more bytes of fields, and the checksum of type and fields.
    constexpr int kWidthAt = 16;
    constexpr int kChecksummedAt = 12;
    constexpr int kChecksummedLength = 17;
    // Width goes at 16 and height at 20, past the 8-byte signature, the length and the type. The
    // CRC covers the 4-byte type plus 13 header bytes, so it is written at 12 + 17 = 29.
    qToBigEndian(width, bytes.data() + kWidthAt);
    qToBigEndian(height, bytes.data() + kWidthAt + 4);
    const auto* checked = reinterpret_cast<const Bytef*>(bytes.constData() + kChecksummedAt);
    const quint32 checksum = static_cast<quint32>(crc32(0, checked, kChecksummedLength));
    qToBigEndian(checksum, bytes.data() + kChecksummedAt + kChecksummedLength);
    return bytes.toStdString();
}

}  // namespace support
