#include "Platform/Text/CaseMapping.h"

#include <unicode/stringoptions.h>

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/IcuText.h"

namespace platform {

// ICU's UnicodeString case mappings are the full ones (SpecialCasing): one
// character may map to several, and locale-specific rules such as Turkish
// dotted and dotless i and Lithuanian dot retention follow the locale.

QString uppercased(QStringView text, const char* locale) {
    icu::UnicodeString mapped = aliasing(text);
    return toQString(mapped.toUpper(localeOrCurrent(locale)));
}

QString lowercased(QStringView text, const char* locale) {
    icu::UnicodeString mapped = aliasing(text);
    return toQString(mapped.toLower(localeOrCurrent(locale)));
}

QString capitalized(QStringView text, const char* locale) {
    const icu::Locale icuLocale = localeOrCurrent(locale);
    const CharacterSet& separators = CharacterSet::whitespacesAndNewlines();
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        // Separators are BMP scalars, so code units can be tested directly.
        const qsizetype wordStart = i;
        while (i < size && !separators.contains(text[i].unicode())) {
            ++i;
        }
        if (i > wordStart) {
            // The whole word is one titlecasing unit: its first character gets
            // the title case mapping, the rest the lowercase one, and ICU does
            // not skip leading punctuation to find a letter.
            icu::UnicodeString word = aliasing(text.sliced(wordStart, i - wordStart));
            word.toTitle(nullptr, icuLocale, U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT);
            result += toQString(word);
        }
        const qsizetype separatorStart = i;
        while (i < size && separators.contains(text[i].unicode())) {
            ++i;
        }
        result += text.sliced(separatorStart, i - separatorStart);
    }
    return result;
}

}  // namespace platform
