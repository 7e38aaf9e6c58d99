#include "Platform/Text/IcuText.h"

namespace platform {

icu::UnicodeString aliasing(QStringView text) {
    // The read-only alias constructor: ICU copies on write, so a caller that
    // mutates the result never touches the QString's buffer.
    return icu::UnicodeString(false, icu::ConstChar16Ptr(text.utf16()), static_cast<int32_t>(text.size()));
}

QString toQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale localeOrCurrent(const char* id) {
    return id ? icu::Locale(id) : icu::Locale::getDefault();
}

}  // namespace platform
