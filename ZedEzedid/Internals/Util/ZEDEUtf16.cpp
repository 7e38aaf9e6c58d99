#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"

namespace zedezedid {
namespace {

// The byte length and UTF-16 units of the character at `at`.
std::pair<std::size_t, std::size_t> characterAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    if (at + length > text.size()) {
        return {1, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return {1, 1};
        }
    }
    return {length, length == 4 ? 2 : 1};
}

}  // namespace

std::size_t ZEDEUtf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto [bytes, count] = characterAt(text, at);
        at += bytes;
        units += count;
    }
    return units;
}

std::string ZEDETruncateUtf16(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto [bytes, count] = characterAt(text, at);
        if (used + count > units) {
            break;
        }
        used += count;
        at += bytes;
    }
    return std::string(text.substr(0, at));
}

}  // namespace zedezedid
