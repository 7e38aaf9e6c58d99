#pragma once

#include <QString>
#include <cstddef>
#include <string>

#include "Platform/Text/Trimming.h"

namespace scrivloom {

// Trimming whitespace or typed characters from the text or from each of its
// lines. The per-line forms split at every newline character and join the
// lines with "\n", with no break after the last one.

using platform::TrimmedEnds;

// Whitespace and newlines removed from both ends of the whole text.
QString trimmingWhitespace(const QString& text);

// Whitespace (tab and space separators; a line holds no newlines) removed
// from the chosen ends of each line.
QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends);
// The same worked on in at most `parts` parts of whole lines at once (a long
// text is, on several processors).
QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends, std::size_t parts);

// The scalars of `characters` removed from the chosen ends of each line. Every
// typed character stands for itself, also one that has a meaning in regular
// expressions ("-", "]", "^", "\"); an empty `characters` leaves each line as it is.
QString trimmingCharactersPerLine(const QString& text, const QString& characters, TrimmedEnds ends);

}  // namespace scrivloom
