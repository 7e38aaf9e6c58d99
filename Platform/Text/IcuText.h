#pragma once

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QString>
#include <QStringView>

namespace platform {

// Bridges between QString (UTF-16) and ICU without copying where ICU only reads.

// A read-only ICU string over the code units of `text`; valid while `text` is.
icu::UnicodeString aliasing(QStringView text);

// A QString holding a copy of `text`.
QString toQString(const icu::UnicodeString& text);

// The ICU locale for `id`, or the current locale when `id` is null.
icu::Locale localeOrCurrent(const char* id);

}  // namespace platform
