#pragma once

#include <string>

#include "Platform/Text/Locale.h"

namespace support {

// Pins the current locale for as long as it lives and then puts the previous
// one back, so tests of locale-dependent text see fixed formats and leave no
// trace for the tests after them.
class PinnedLocale {
public:
    explicit PinnedLocale(const std::string& locale = "en_US") : previous_(platform::currentLocale()) {
        platform::setCurrentLocale(locale);
    }
    ~PinnedLocale() { platform::setCurrentLocale(previous_); }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    std::string previous_;
};

}  // namespace support
