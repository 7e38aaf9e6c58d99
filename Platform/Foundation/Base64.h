#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::Base64 {

// Standard alphabet ("+/") with "=" padding, no line breaks.
std::string encode(std::span<const std::uint8_t> bytes);

// Decodes standard Base64. ASCII whitespace anywhere is skipped, because
// property lists and mail wrap encoded data over several lines. Padding may be
// left out. Answers nothing for any other character, misplaced padding or a
// dangling final character.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace platform::Base64
