/*
 * Keeps only the Base64 alphabet and padding, then hands what remains to the platform decoder.
 */
#include "ZedEzedid/Internals/Util/ZEDEBase64.h"

#include <string>

#include "Platform/Foundation/Base64.h"

namespace zedezedid {

std::optional<Data> ZEDEDecodeBase64IgnoringUnknownCharacters(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        // Only these ASCII ranges count, so a URL-safe '-' or '_' is dropped rather than
        // translated.
        const bool known = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/' || c == '=';
        if (known) {
            kept += c;
        }
    }
    return platform::Base64::decode(kept);
}

}  // namespace zedezedid
