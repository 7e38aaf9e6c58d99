#pragma once

#include <QString>

namespace platform {

// A text of `size` units whose contents are not yet written, for results made
// once at their final size. A large one starts on a 2 MiB boundary and is
// laid out on 2 MiB pages (adviseHugePages), which makes its first writing
// several times cheaper.
QString uninitializedText(qsizetype size);

// An empty text with room for `capacity` units, for results that are
// appended to; a large room is laid out as uninitializedText lays out a text.
QString reservedText(qsizetype capacity);

// Cuts `text` to its first `size` units, for a text made at the most it
// could need (one unit a byte of the UTF-8 it is decoded from) and found
// shorter: the whole pages of its room past them give their memory back
// (releaseRoom), which 2 MiB pages would otherwise keep resident unused, at
// no copy. The room stays, to grow into.
void cutTo(QString& text, qsizetype size);

}  // namespace platform
