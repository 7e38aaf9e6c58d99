#pragma once

#include <QString>
#include <cstddef>

namespace scrivloom {

// Backslash-escaping of quotes and backslashes, and its reverse.

// Every backslash doubled, then a backslash put before every double quote and
// every apostrophe.
QString escapingString(const QString& text);
// The same worked on in at most `parts` parts at once (a long text is, on
// several processors).
QString escapingString(const QString& text, std::size_t parts);

// Every escaped backslash ("\\") becomes one backslash and every other
// backslash is removed, in one pass from the start, so a backslash produced by
// an escape is never taken as the start of another. Reverses escapingString().
QString strippingSlashes(const QString& text);
QString strippingSlashes(const QString& text, std::size_t parts);

}  // namespace scrivloom
