#pragma once

#include <QString>
#include <optional>

namespace scrivloom {

// Re-serialising JSON. The text must be one JSON object or array (a bare
// number, string or literal at the top is refused), as valid UTF-8 text.

// The writing options, bits that may be combined.
enum JSONWritingOptions : unsigned {
    JSONWritingCompact = 0,
    // Two-space indentation, one member or element per line, ": " after keys.
    JSONWritingPrettyPrinted = 1u << 0,
    // The keys of every object, nested ones included, in ascending order of
    // their UTF-8 bytes; without it members keep their input order.
    JSONWritingSortedKeys = 1u << 1,
};

// Deepest nesting of arrays and objects accepted; deeper input is refused so
// that writing it back cannot exhaust the stack.
inline constexpr int kMaximumJSONDepth = 512;

// A fresh serialisation of the JSON value in `text` with `options`: the input's
// spacing and number spelling are not kept, and the compact form has no
// spaces between tokens. Nothing when the text is not such JSON, or when it
// holds a whole number beyond the 64-bit range, which could only be written
// back rounded.
std::optional<QString> reformatJSON(const QString& text, unsigned options);

}  // namespace scrivloom
