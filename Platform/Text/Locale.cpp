#include "Platform/Text/Locale.h"

#include <unicode/locid.h>

namespace platform {

std::string currentLocale() {
    return icu::Locale::getDefault().getName();
}

void setCurrentLocale(const std::string& icuLocaleId) {
    // ICU's default locale is process-wide and guarded by ICU's own lock, so
    // every formatter and break iterator made afterwards sees the new one.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(icuLocaleId.c_str()), status);
}

}  // namespace platform
