#pragma once

#include <array>
#include <string>

namespace zedezedid {

// A new random (version 4) UUID as upper-case text, "XXXXXXXX-XXXX-4XXX-...".
std::string ZEDEMakeUuidString();
// The UUID text of 16 given bytes, marked with `version` (the high four bits
// of byte 6, 0 to 15) and the standard variant.
std::string ZEDEUuidStringFromBytes(std::array<unsigned char, 16> bytes, unsigned version);
// Whether `text` is a UUID in its canonical 8-4-4-4-12 hexadecimal form
// (either case).
bool ZEDEIsUuidString(const std::string& text);

}  // namespace zedezedid
