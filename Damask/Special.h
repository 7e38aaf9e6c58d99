#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace damask {

// Named special characters: invisible or easily confused ones that styled text
// can insert by name (as the element "DMK:" followed by the name in tagged text).
enum class Special : char32_t {
    tab = 0x0009,
    lineFeed = 0x000A,
    verticalTab = 0x000B,
    formFeed = 0x000C,
    carriageReturn = 0x000D,
    space = 0x0020,
    nextLine = 0x0085,
    noBreakSpace = 0x00A0,
    enSpace = 0x2002,
    emSpace = 0x2003,
    figureSpace = 0x2007,
    thinSpace = 0x2009,
    hairSpace = 0x200A,
    zeroWidthSpace = 0x200B,
    nonBreakingHyphen = 0x2011,
    figureDash = 0x2012,
    enDash = 0x2013,
    emDash = 0x2014,
    horizontalEllipsis = 0x2026,
    lineSeparator = 0x2028,
    paragraphSeparator = 0x2029,
    leftToRightOverride = 0x202D,
    narrowNoBreakSpace = 0x202F,
    wordJoiner = 0x2060,
    minusSign = 0x2212,
    objectReplacementCharacter = 0xFFFC,
};

// The special character whose scalar is `scalar`, or nothing.
std::optional<Special> specialFromScalar(char32_t scalar);

// The character itself, as a one-character string.
QString description(Special special);

// The case name ("emDash").
QString name(Special special);

// The characters tagged text and debug renderings know by name: all 26 in
// declaration order unless replaced. Reading and replacing are not guarded;
// replace the list before styling starts.
const std::vector<Special>& everyCase();
void setEveryCase(std::vector<Special> cases);

}  // namespace damask
