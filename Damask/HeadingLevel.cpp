/*
 * Converts raw integers to heading levels: 0 is none, and values outside 0 to 6 give nothing.
 */
#include "Damask/HeadingLevel.h"

namespace damask {

std::optional<HeadingLevel> headingLevelFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 6) {
        return std::nullopt;
    }
    return static_cast<HeadingLevel>(rawValue);
}

}  // namespace damask
