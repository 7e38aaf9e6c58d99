#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool isWellFormedUtf8(std::string_view text);

// The byte length of the well-formed UTF-8 sequence that starts at `at` in
// `text` (1 to 4), or 0 when none starts there: a stray or missing
// continuation byte, an overlong form, a surrogate written out on its own
// (U+D800 to U+DFFF) or a code point past U+10FFFF. `at` lies inside `text`.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

}  // namespace platform
