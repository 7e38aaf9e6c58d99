#pragma once

#include <QStringView>

namespace scrivloom {

// `unit` with an ASCII letter rotated by 13 places; any other unit as it is.
constexpr char16_t rotatedLetter(char16_t unit) {
    // Only ASCII letters land in a–z once bit 5 is set.
    const char16_t lower = unit | 0x20;
    const bool letter = char16_t(lower - u'a') < 26;
    const char16_t shift = lower <= u'm' ? 13 : char16_t(-13);
    return char16_t(unit + (letter ? shift : 0));
}

// Writes `text` with its ASCII letters rotated to `out` (room for as many
// units) and answers whether `text` is well-formed UTF-16. Both come from one
// reading of the text; once an unpaired surrogate is found the rest of `out`
// is left unwritten.
bool rotateLettersOfWellFormed(QStringView text, char16_t* out);

}  // namespace scrivloom
