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

// The number of characters encode() makes of `byteCount` bytes.
std::size_t encodedSize(std::size_t byteCount);
// encode() written straight into `out`, which has room for
// encodedSize(bytes.size()) characters (char and char16_t).
template <typename Char>
void encodeInto(std::span<const std::uint8_t> bytes, Char* out);

// Decodes standard Base64. ASCII whitespace anywhere is skipped, because
// property lists and mail wrap encoded data over several lines. Padding may be
// left out. Answers nothing for any other character, misplaced padding or a
// dangling final character.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
// The same for UTF-16 text, read without a copy; a unit beyond one byte is
// not Base64.
std::optional<std::vector<std::uint8_t>> decode(std::u16string_view text);

// decode() a piece at a time, for text too long to hold whole: the same text
// cut anywhere decodes to the same bytes and is refused the same way.
class Decoder {
public:
    // Decodes `text`, which follows what was added before, appending the
    // bytes it completes to `out`. False once the text is not Base64 (and
    // from then on).
    bool add(std::string_view text, std::vector<std::uint8_t>& out);
    bool add(std::u16string_view text, std::vector<std::uint8_t>& out);
    // Ends the text: appends its last bytes to `out`; false when the text
    // as a whole is not Base64.
    bool finish(std::vector<std::uint8_t>& out);

private:
    template <typename Char>
    bool addUnits(std::basic_string_view<Char> text, std::vector<std::uint8_t>& out);

    std::uint32_t group_ = 0;
    int sextets_ = 0;
    int padding_ = 0;
    bool failed_ = false;
};

// The most bytes decodeStrictInto() makes of `unitCount` units.
std::size_t strictDecodedCapacity(std::size_t unitCount);
// Decodes strict Base64 only: a length that is a multiple of four, nothing
// but the alphabet, and "=" only as the one or two last characters. Unused
// bits of the last character are ignored, as decode() ignores them. Writes to
// `out`, which has room for strictDecodedCapacity(text.size()) bytes, and
// answers the number of bytes written; nothing for any other text.
std::optional<std::size_t> decodeStrictInto(std::u16string_view text, std::uint8_t* out);

}  // namespace platform::Base64
