/*
 * Builds UUID text from 16 bytes: it sets the version nibble and variant bits, then writes
 * upper-case hex with dashes. New ids are version 4 and use random bytes, with std::random_device
 * as a fallback source. The validator checks only the 8-4-4-4-12 shape.
 */
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"

#include <array>
#include <cctype>
#include <random>

#include "ZedEzedid/Internals/Util/ZEDERandomBytes.h"

namespace zedezedid {

std::string ZEDEMakeUuidString() {
    std::array<unsigned char, 16> bytes{};
    if (!ZEDETakeRandomBytes(bytes.data(), bytes.size())) {
        // The system's entropy source stands in when OpenSSL has none.
        std::random_device device;
        for (auto& byte : bytes) {
            // random_device yields unsigned int, and only its low 8 bits are kept.
            byte = static_cast<unsigned char>(device());
        }
    }
    return ZEDEUuidStringFromBytes(bytes, 4);
}

std::string ZEDEUuidStringFromBytes(std::array<unsigned char, 16> bytes, unsigned version) {
    // The high nibble of byte 6 becomes the version. For example, 0xAB with version 4 becomes
    // 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | (version << 4));
    // Sets the top two bits to 10. For example, 0xFF becomes 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Written into its final size at once: every log takes an id or two.
    std::string text(36, '-');
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Skips over the pre-filled dashes at text positions 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            ++at;
        }
        text[at++] = kHex[bytes[i] >> 4];
        text[at++] = kHex[bytes[i] & 0xF];
    }
    return text;
}

bool ZEDEIsUuidString(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Accepts either case and does not check the version or variant.
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace zedezedid
