#pragma once

#include <unicode/uchar.h>

#include <QStringView>
#include <vector>

namespace textscalars {

// The scalars of `text` as ICU sees them: a surrogate pair as one, a lone half
// as itself. Tests decode by hand because QString::toUcs4 turns lone halves
// into U+FFFD.
inline std::vector<char32_t> scalarsOf(QStringView text) {
    std::vector<char32_t> scalars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        scalars.push_back(scalar);
    }
    return scalars;
}

// Tab, space separators and the line breaks, straight from ICU's categories.
inline bool isWhitespaceOrNewline(char32_t c) {
    return c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 ||
           u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

}  // namespace textscalars
