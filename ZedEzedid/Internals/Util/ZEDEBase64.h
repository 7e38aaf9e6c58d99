#pragma once

#include <optional>
#include <string_view>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// Decodes Base64 text that may carry stray characters (line breaks, or noise
// from a damaged store): everything outside the alphabet and "=" is skipped.
// Nothing when what remains is not Base64.
std::optional<Data> ZEDEDecodeBase64IgnoringUnknownCharacters(std::string_view text);

}  // namespace zedezedid
