#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace scrivloom {

// An image that another program's filter answers with in place of text: its
// text is recognised through the review sheet, from a JPEG copy in the
// temporary folder.

// True when `bytes` begin as a PNG or a JPEG file does, or when
// `declaredType` is the MIME type of an image format that can be read.
bool isReturnedImage(const QByteArray& bytes, const std::optional<QString>& declaredType);

// Reads `bytes` as an image (its format guessed from the bytes) and writes
// it as a JPEG of quality 85 to a new file named by a fresh UUID with the
// extension "jpg" in the temporary folder, where it is left. The file's
// path, or nothing when the bytes are no image or the file cannot be
// written (a partly written file is removed).
std::optional<QString> writeReturnedImage(const QByteArray& bytes);

}  // namespace scrivloom
