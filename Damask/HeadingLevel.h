#pragma once

#include <optional>

namespace damask {

enum class HeadingLevel : int { none = 0, one = 1, two = 2, three = 3, four = 4, five = 5, six = 6 };

// The level for `rawValue`, or nothing outside 0 to 6.
std::optional<HeadingLevel> headingLevelFromRawValue(int rawValue);

}  // namespace damask
