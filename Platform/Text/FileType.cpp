#include "Platform/Text/FileType.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QRegularExpression>
#include <initializer_list>

namespace platform {

namespace {

// The type registered for the extension of `path`, or an invalid type. Only
// the extension decides: whole-name patterns ("Makefile") and file contents
// play no part.
QMimeType typeOfExtension(const QString& path) {
    const QString extension = QFileInfo(path).suffix();
    if (extension.isEmpty()) {
        return {};
    }
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QMimeType() : type;
}

// True when `type`, or any type it inherits from, lies under one of `media`
// ("image/", "video/", ...).
bool conformsToMedia(const QMimeType& type, std::initializer_list<QLatin1StringView> media) {
    if (!type.isValid()) {
        return false;
    }
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString& name : names) {
        for (const QLatin1StringView prefix : media) {
            if (name.startsWith(prefix)) {
                return true;
            }
        }
    }
    return false;
}

const std::initializer_list<QLatin1StringView> kAudioVisualMedia = {QLatin1StringView("video/"),
                                                                    QLatin1StringView("audio/")};

}  // namespace

bool isImageFile(const QString& path) {
    return conformsToMedia(typeOfExtension(path), {QLatin1StringView("image/")});
}

bool isAudioVisualFile(const QString& path) {
    return conformsToMedia(typeOfExtension(path), kAudioVisualMedia);
}

QStringList audioVisualFilePatterns() {
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        // Looking up every extension of every type would take a second.
        if (!conformsToMedia(type, kAudioVisualMedia)) {
            continue;
        }
        for (const QString& glob : type.globPatterns()) {
            const QString extension = glob.mid(2);
            // Only plain extensions: whole-name patterns and wildcards inside
            // an extension are not what isAudioVisualFile looks at.
            if (!glob.startsWith(QStringLiteral("*.")) || extension.isEmpty() ||
                extension.contains(QRegularExpression(QStringLiteral("[*?\\[\\]]"))) ||
                !isAudioVisualFile(QStringLiteral("file.") + extension)) {
                continue;
            }
            patterns << QStringLiteral("*.") + extension.toLower()
                     << QStringLiteral("*.") + extension.toUpper();
        }
    }
    patterns.sort();
    patterns.removeDuplicates();
    return patterns;
}

}  // namespace platform
