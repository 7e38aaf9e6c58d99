#pragma once

#include <QString>
#include <optional>
#include <string>

namespace support {

// A command's result text as UTF-8, "(nothing)" for no text, so a failed comparison
// prints readable text.
inline std::string shown(const std::optional<QString>& text) {
    return text ? text->toStdString() : "(nothing)";
}

}  // namespace support
