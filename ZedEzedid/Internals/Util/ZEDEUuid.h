#pragma once

#include <string>

namespace zedezedid {

// A new random (version 4) UUID as upper-case text, "XXXXXXXX-XXXX-4XXX-...".
std::string ZEDEMakeUuidString();
// Whether `text` is a UUID in its canonical 8-4-4-4-12 hexadecimal form
// (either case).
bool ZEDEIsUuidString(const std::string& text);

}  // namespace zedezedid
