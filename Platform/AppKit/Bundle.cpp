/*
 * Finds the resource folder and files inside it. A folder set with setResourceDirectory wins;
 * otherwise two places beside the running program are tried in order, and pathForResource joins a
 * name onto whichever folder results.
 */
#include "Platform/AppKit/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform::Bundle {

namespace {
QString& chosenDirectory() {
    // Empty means none was set, so setting an empty string sends lookup back to the search.
    static QString directory;
    return directory;
}
}  // namespace

std::optional<QString> resourceDirectory() {
    if (!chosenDirectory().isEmpty()) {
        return chosenDirectory();
    }
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {programFolder.filePath(QStringLiteral("Resources")),
          programFolder.filePath(QStringLiteral("../share/scrivloom/Resources"))}) {
        if (QFileInfo(candidate).isDir()) {
            // cleanPath folds the "..": "/opt/x/bin/../share/scrivloom/Resources" becomes
            // "/opt/x/share/scrivloom/Resources".
            return QDir::cleanPath(candidate);
        }
    }
    return std::nullopt;
}

void setResourceDirectory(const QString& directory) {
    chosenDirectory() = directory;
}

std::optional<QString> pathForResource(const QString& name, const QString& type) {
    const auto folder = resourceDirectory();
    if (!folder) {
        return std::nullopt;
    }
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString path = QDir(*folder).filePath(file);
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace platform::Bundle
