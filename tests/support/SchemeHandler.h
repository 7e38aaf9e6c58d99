#pragma once

#include <string>

namespace support {

// A program that the desktop's own lookup (GIO, reading the XDG application
// lists) names as the opener of "SCHEME:" addresses, for as long as the
// object lives: a desktop file in $XDG_DATA_HOME/applications and its line
// under "Default Applications" in $XDG_CONFIG_HOME/mimeapps.list, the way
// a desktop registers a handler. The test mains point both folders at
// private ones. Construction and destruction return once the lookup answers
// the new way; a lookup that never does fails the test. Main thread only;
// one object per scheme at a time.
class SchemeHandler {
public:
    explicit SchemeHandler(std::string scheme);
    ~SchemeHandler();
    SchemeHandler(const SchemeHandler&) = delete;
    SchemeHandler& operator=(const SchemeHandler&) = delete;

private:
    std::string scheme_;
};

}  // namespace support
