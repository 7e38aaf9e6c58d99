/*
 * Reads the decimal separator from ICU's number symbols of the default locale; when those symbols
 * fail to load, the result is an empty string.
 */
#include "Platform/Text/NumberSymbols.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include "Platform/Text/IcuText.h"

namespace platform {

QString decimalSeparator() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) {
        return {};
    }
    return toQString(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

}  // namespace platform
