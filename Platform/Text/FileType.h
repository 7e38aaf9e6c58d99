#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// File-type tests by the path's extension alone (the file need not exist),
// through the shared MIME database. A path without an extension, or with one
// the database does not know, is neither.

// True when the extension's type is an image type or inherits from one.
bool isImageFile(const QString& path);
// True when the extension's type is a video or audio type or inherits from one.
bool isAudioVisualFile(const QString& path);

// The file name patterns ("*.mp3", "*.MP3", ...) of every extension whose
// type isAudioVisualFile recognises, in lower and upper case, sorted and each
// once: what a file chooser offers for recordings.
QStringList audioVisualFilePatterns();

}  // namespace platform
