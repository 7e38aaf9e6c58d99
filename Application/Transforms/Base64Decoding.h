#pragma once

#include <QString>
#include <optional>

namespace scrivloom {

// The text that strict Base64 carries as UTF-8: only the alphabet and final
// padding, the length a multiple of four; any other character, a line break
// included, makes the text invalid, as do bytes that are not UTF-8.
std::optional<QString> base64Decoded(const QString& text);

}  // namespace scrivloom
