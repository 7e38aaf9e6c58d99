#pragma once

#include <string_view>

namespace platform {

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool isWellFormedUtf8(std::string_view text);

}  // namespace platform
