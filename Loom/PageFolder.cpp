/*
 * Writes each rendered page into a fresh temporary folder that holds a copy of the template
 * bundle's resource folder, and owns that folder until the next write, clear() or destruction.
 * write() builds the new folder completely, copy and then atomic save, before it touches the old
 * one. On any failure it returns early, QTemporaryDir deletes the half-built folder, and the
 * previous page's paths stay valid. Only after the page is committed does it remove the old folder
 * and take the new paths.
 */
#include "Loom/PageFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

namespace loom {

namespace {

// File errors carry no library error, only the system's message.
LoomViewError fileError(const QString& message) {
    return LoomViewError{std::nullopt, message};
}

}  // namespace

PageFolder::~PageFolder() {
    clear();
}

QString PageFolder::pagePath() const {
    // Before the first write pageFolder_ is empty, so this gives "/index.html".
    return pageFolder_ + QStringLiteral("/index.html");
}

void PageFolder::clear() {
    if (!temporaryDirectory_.isEmpty()) {
        QDir(temporaryDirectory_).removeRecursively();
    }
}

std::optional<LoomViewError> copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) {
        return fileError(QStringLiteral("Cannot create the folder %1").arg(to));
    }
    // Hidden entries are included and the dot entries skipped; directories are listed too, so
    // empty ones are recreated.
    QDirIterator files(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (files.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) {
                return fileError(QStringLiteral("Cannot create the folder %1").arg(target));
            }
            continue;
        }
        QFile file(source);
        // Stops at the first failure and leaves a partial copy at `to`.
        if (!file.copy(target)) {
            return fileError(file.errorString());
        }
        // Each copied file ends up readable and writable by its owner only, whatever the source's
        // mode.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return std::nullopt;
}

std::optional<LoomViewError> PageFolder::write(const TemplateBundle& bundle, const QString& page) {
    const std::optional<QString> resources = bundle.resourceFolder();
    if (!resources) {
        return LoomViewError{LoomErrors::nonStandardBundleFormatError, {}};
    }
    // QTemporaryDir makes the folder private to the user and removes it again
    // unless the page is written in full.
    QTemporaryDir directory(QDir::tempPath() + QStringLiteral("/Loom-XXXXXX"));
    if (!directory.isValid()) {
        return fileError(directory.errorString());
    }
    const QString folder = directory.path() + QStringLiteral("/Loom");
    const QString pageFile = folder + QStringLiteral("/index.html");
    if (!QFile::exists(pageFile)) {
        if (std::optional<LoomViewError> error = copyFolder(*resources, folder)) {
            return error;
        }
    }
    QSaveFile file(pageFile);
    // QSaveFile writes to a temporary file and renames it on commit, so index.html is either
    // complete or absent.
    if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 || !file.commit()) {
        return fileError(file.errorString());
    }
    // The page before this one has been replaced for good: its folder goes now.
    clear();
    // Without this the QTemporaryDir destructor would delete the folder just written.
    directory.setAutoRemove(false);
    temporaryDirectory_ = directory.path();
    pageFolder_ = folder;
    return std::nullopt;
}

}  // namespace loom
