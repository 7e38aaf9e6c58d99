#pragma once

#include <QString>
#include <QStringView>

namespace platform {

// Full Unicode case mapping (one character may become several, "ß" → "SS"),
// in the current locale unless one is given (ICU locale id, "" = root).
QString uppercased(QStringView text, const char* locale = nullptr);
QString lowercased(QStringView text, const char* locale = nullptr);

// Each word's first character uppercased (title case mapping), every other
// character lowercased; words are separated by whitespace and newlines.
QString capitalized(QStringView text, const char* locale = nullptr);

}  // namespace platform
