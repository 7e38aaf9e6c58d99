#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zedezedid {

// Limits on texts are counted in UTF-16 units, as the service counts them:
// a character outside the basic plane counts two. A byte that is not part of
// valid UTF-8 counts one.
std::size_t ZEDEUtf16Length(std::string_view text);
// The longest start of `text` of at most `units` UTF-16 units that ends on a
// character boundary, so a surrogate pair is never split.
std::string ZEDETruncateUtf16(std::string_view text, std::size_t units);
// Whether every byte belongs to a well-formed UTF-8 sequence: no stray or
// missing continuation bytes, no overlong forms, no code point past U+10FFFF
// and no UTF-16 surrogate written out on its own (U+D800 to U+DFFF).
bool ZEDEIsValidUtf8(std::string_view text);
// `text` with each byte that is not part of a well-formed sequence replaced
// by U+FFFD; well-formed text comes back unchanged.
std::string ZEDEReplaceInvalidUtf8(std::string_view text);

}  // namespace zedezedid
