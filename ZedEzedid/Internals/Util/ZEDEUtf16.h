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
// Whether every byte belongs to a well-formed UTF-8 sequence.
bool ZEDEIsValidUtf8(std::string_view text);

}  // namespace zedezedid
