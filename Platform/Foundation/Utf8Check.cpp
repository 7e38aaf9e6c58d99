/*
 * Checks a string for well-formed UTF-8, stepping over ASCII bytes one at a time and longer
 * sequences by utf8SequenceLength's answer.
 */
#include "Platform/Foundation/Utf8Check.h"

namespace platform {

bool isWellFormedUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const auto length = utf8SequenceLength(text, at);
        // Zero marks a bad or cut-short sequence, so one is enough to refuse the whole text.
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace platform
