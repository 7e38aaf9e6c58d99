#pragma once

#include <string>

namespace platform {

// The locale number formats, case mapping and sentence breaks use: ICU's
// default, taken from the environment (LC_ALL, LC_MESSAGES, LANG) at start.
std::string currentLocale();
// Pins the locale (tests pin "en_US").
void setCurrentLocale(const std::string& icuLocaleId);

}  // namespace platform
