#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"

namespace zedezedid {
namespace {

struct Character {
    std::size_t bytes;
    std::size_t units;
    bool valid;
};

// The character at `at`: its byte length, its UTF-16 units, and whether it
// is well-formed (a stray byte counts as one invalid character).
Character characterAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {1, 1, true};
    }
    const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        return {1, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return {1, 1, false};
        }
    }
    return {length, length == 4 ? 2U : 1U, true};
}

}  // namespace

std::size_t ZEDEUtf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto character = characterAt(text, at);
        at += character.bytes;
        units += character.units;
    }
    return units;
}

std::string ZEDETruncateUtf16(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto character = characterAt(text, at);
        if (used + character.units > units) {
            break;
        }
        used += character.units;
        at += character.bytes;
    }
    return std::string(text.substr(0, at));
}

bool ZEDEIsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto character = characterAt(text, at);
        if (!character.valid) {
            return false;
        }
        at += character.bytes;
    }
    return true;
}

}  // namespace zedezedid
