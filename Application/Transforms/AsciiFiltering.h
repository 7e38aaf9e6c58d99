#pragma once

#include <QString>
#include <QStringView>

namespace scrivloom {

// Keeping or removing ASCII characters. A character (grapheme cluster) is
// ASCII when it is a single scalar below U+0080, or carriage return plus line
// feed, which counts as ASCII as a whole.

bool isAsciiCharacter(QStringView character);

enum class AsciiFilter { KeepAscii, KeepNonAscii };

// The characters of `text`, in order, that are ASCII (KeepAscii) or are not.
QString filteringAscii(const QString& text, AsciiFilter filter);

}  // namespace scrivloom
