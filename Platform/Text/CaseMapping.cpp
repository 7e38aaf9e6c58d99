#include "Platform/Text/CaseMapping.h"

#include <unicode/stringoptions.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <optional>

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/IcuText.h"

namespace platform {

// ICU's UnicodeString case mappings are the full ones (SpecialCasing): one
// character may map to several, and locale-specific rules such as Turkish
// dotted and dotless i and Lithuanian dot retention follow the locale.
//
// Most text is ASCII, and ASCII letters map alone and the same way in every
// locale but for i and I in a few (Turkish, Azerbaijani). So runs of ASCII
// are mapped here, and ICU maps the rest in pieces that carry their whole
// context: every contextual rule (final sigma, the Turkish and Lithuanian dot
// rules, Greek accent removal) looks only across letters, combining marks and
// other case-ignorable scalars, so a piece that reaches out to the nearest
// ASCII scalar that is neither cased nor case-ignorable (a space, a digit)
// maps exactly as it would inside the whole text.

namespace {

enum class Casing { Upper, Lower };

// ASCII scalars across which no case mapping rule looks.
bool endsCaseContext(char16_t unit) {
    static const std::array<bool, 128> ends = [] {
        std::array<bool, 128> table{};
        for (UChar32 c = 0; c < 128; ++c) {
            table[std::size_t(c)] =
                !u_hasBinaryProperty(c, UCHAR_CASED) && !u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE);
        }
        return table;
    }();
    return ends[unit];
}

char16_t mappedAscii(char16_t unit, Casing casing) {
    if (casing == Casing::Upper) {
        return unit >= u'a' && unit <= u'z' ? char16_t(unit - 0x20) : unit;
    }
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit;
}

icu::UnicodeString& mappedByIcu(icu::UnicodeString& text, Casing casing, const icu::Locale& locale) {
    return casing == Casing::Upper ? text.toUpper(locale) : text.toLower(locale);
}

// True when the locale maps i and I like any other ASCII letter; asked only
// once a text holds one of them.
bool mapsDottedIPlainly(const icu::Locale& locale) {
    icu::UnicodeString upper(u'i');
    icu::UnicodeString lower(u'I');
    return upper.toUpper(locale) == icu::UnicodeString(u'I') &&
           lower.toLower(locale) == icu::UnicodeString(u'i');
}

QString caseMapped(QStringView text, Casing casing, const icu::Locale& locale) {
    std::optional<bool> plainI;
    const auto mappedAlone = [&](char16_t unit) {
        if (unit >= 0x80) {
            return false;
        }
        if (unit == u'i' || unit == u'I') {
            if (!plainI) {
                plainI = mapsDottedIPlainly(locale);
            }
            return *plainI;
        }
        return true;
    };
    const qsizetype size = text.size();
    QString result(size, Qt::Uninitialized);
    qsizetype written = 0;
    const auto appendAscii = [&](qsizetype from, qsizetype to) {
        QChar* out = result.data() + written;
        for (qsizetype i = from; i < to; ++i) {
            *out++ = QChar(mappedAscii(text[i].unicode(), casing));
        }
        written += to - from;
    };
    qsizetype at = 0;
    while (at < size) {
        qsizetype special = at;
        while (special < size && mappedAlone(text[special].unicode())) {
            ++special;
        }
        if (special == size) {
            appendAscii(at, size);
            break;
        }
        qsizetype pieceStart = special;
        while (pieceStart > at && !endsCaseContext(text[pieceStart - 1].unicode())) {
            --pieceStart;
        }
        appendAscii(at, pieceStart);
        qsizetype pieceEnd = special + 1;
        while (pieceEnd < size &&
               (text[pieceEnd].unicode() >= 0x80 || !endsCaseContext(text[pieceEnd].unicode()))) {
            ++pieceEnd;
        }
        icu::UnicodeString piece = aliasing(text.sliced(pieceStart, pieceEnd - pieceStart));
        const icu::UnicodeString& mapped = mappedByIcu(piece, casing, locale);
        if (written + mapped.length() + (size - pieceEnd) > result.size()) {
            result.resize(written + mapped.length() + (size - pieceEnd) + size / 8);
        }
        std::copy_n(reinterpret_cast<const QChar*>(mapped.getBuffer()), mapped.length(),
                    result.data() + written);
        written += mapped.length();
        at = pieceEnd;
    }
    result.resize(written);
    return result;
}

}  // namespace

QString uppercased(QStringView text, const char* locale) {
    return caseMapped(text, Casing::Upper, localeOrCurrent(locale));
}

QString lowercased(QStringView text, const char* locale) {
    return caseMapped(text, Casing::Lower, localeOrCurrent(locale));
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
