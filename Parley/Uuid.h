#pragma once

#include <string>

namespace parley {

// A new random (version 4) UUID as 36 characters: upper-case hexadecimal digits
// in groups of 8, 4, 4, 4 and 12 joined by hyphens.
std::string makeUuidString();

}  // namespace parley
