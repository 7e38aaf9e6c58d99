#pragma once

#include <QString>
#include <optional>

namespace scrivloom {

// Application-wide settings helpers. A namespace, not a class, so that the
// note's location (Application/Editor/TextFileURL.h) joins it from the editor
// library with the same call syntax.
namespace Constants {

// Store the width typed into a wrap prompt as decimal text, in
// settings::wrapLength() (at least 1) or settings::codeCommentWrapLength()
// (at least 5). No answer, an empty one, and anything but an optional sign
// followed by decimal digits within 64 bits store 80; a smaller value
// stores the lowest one.
void setDefaultWrapLength(const std::optional<QString>& answer);
void setDefaultCodeCommentWrapLength(const std::optional<QString>& answer);

}  // namespace Constants

}  // namespace scrivloom
