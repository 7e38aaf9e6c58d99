#include "Application/Integrations/ReturnedImage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QUuid>

namespace scrivloom {

namespace {

// Recognition reads this well, and the file stays small.
constexpr int kJpegQuality = 85;

}  // namespace

bool isReturnedImage(const QByteArray& bytes, const std::optional<QString>& declaredType) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff")) {
        return true;
    }
    return declaredType && QImageReader::supportedMimeTypes().contains(declaredType->trimmed().toLatin1());
}

std::optional<QString> writeReturnedImage(const QByteArray& bytes) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        return std::nullopt;
    }
    // JPEG keeps no transparency: dark text drawn on a transparent ground
    // would turn into dark text on black.
    if (image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, image);
        image = std::move(opaque);
    }
    const QString path =
        QDir(QDir::tempPath())
            .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg"));
    if (!image.save(path, "JPEG", kJpegQuality)) {
        QFile::remove(path);
        return std::nullopt;
    }
    return path;
}

}  // namespace scrivloom
