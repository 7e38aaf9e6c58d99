#pragma once

#include <QString>
#include <optional>
#include <string>

namespace support {

// Short forms for tables of command results.

// A QString from UTF-8 source text.
inline QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A result text as UTF-8, "(nothing)" for no text, so a failed comparison
// prints readable text.
inline std::string shown(const std::optional<QString>& text) {
    return text ? text->toStdString() : "(nothing)";
}

}  // namespace support
