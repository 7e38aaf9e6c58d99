/*
 * Walks UTF-8 text one character at a time through characterAt, which both measures and validates.
 * Because of this, counting, truncating and repairing agree on where characters start and how many
 * UTF-16 units each takes. The plain validity check is left to the platform function.
 */
#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"

#include "Platform/Foundation/Utf8Check.h"

namespace zedezedid {
namespace {

struct Character {
    std::size_t bytes;
    std::size_t units;
    bool valid;
};

// The character at `at`: its byte length, its UTF-16 units, and whether it
// is well-formed (a byte that starts no well-formed sequence counts as one
// invalid character).
Character characterAt(std::string_view text, std::size_t at) {
    const auto length = platform::utf8SequenceLength(text, at);
    if (length == 0) {
        return {1, 1, false};
    }
    // Only 4-byte sequences lie beyond U+FFFF and need a surrogate pair. For example, "é" is 2
    // bytes and 1 unit, and an emoji is 4 bytes and 2 units.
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
        // With a limit of 3 units, "ab" followed by an emoji stops after "ab", because the emoji
        // would make 4. A limit of 0 gives an empty string.
        if (used + character.units > units) {
            break;
        }
        used += character.units;
        at += character.bytes;
    }
    return std::string(text.substr(0, at));
}

bool ZEDEIsValidUtf8(std::string_view text) {
    return platform::isWellFormedUtf8(text);
}

std::string ZEDEReplaceInvalidUtf8(std::string_view text) {
    std::string replaced;
    replaced.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto character = characterAt(text, at);
        if (character.valid) {
            replaced.append(text.substr(at, character.bytes));
        } else {
            // Each invalid byte advances the walk by one and gets its own 3-byte replacement, so
            // the result can outgrow the reserved size.
            replaced.append("\xEF\xBF\xBD");
        }
        at += character.bytes;
    }
    return replaced;
}

}  // namespace zedezedid
