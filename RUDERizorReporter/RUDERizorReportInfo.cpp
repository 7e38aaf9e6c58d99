/*
 * Helpers behind the report's info types: turning raw image identifier bytes into hex text and
 * taking the file name off an image path.
 */
#include "RUDERizorReporter/RUDERizorReportInfo.h"

namespace ruderizor {

std::string RUDERizorReportBinaryImageInfo::uuidText(const uint8_t* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // High nibble first, then low, so byte 0xAB gives "ab".
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

std::string lastPathComponent(std::string_view path) {
    size_t end = path.find_last_not_of('/');
    // Only slashes or nothing: "///" gives "/", "" gives "".
    if (end == std::string_view::npos) {
        return std::string(path.substr(0, 1));
    }
    size_t slash = path.rfind('/', end);
    size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    // For "/usr/lib/" end is the 'b' at 7 and the slash at 4, giving "lib"; a path with no slash
    // is returned whole.
    return std::string(path.substr(start, end + 1 - start));
}

}  // namespace ruderizor
