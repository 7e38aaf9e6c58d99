#include "Platform/Text/CaseMapping.h"

#include <unicode/stringoptions.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/IcuText.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/UninitializedText.h"
#include "Platform/Text/Utf16Blocks.h"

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

// ASCII scalars across which no case mapping rule looks; no other scalar is
// taken as a bound.
bool endsCaseContext(char16_t unit) {
    static const std::array<bool, 128> ends = [] {
        std::array<bool, 128> table{};
        for (UChar32 c = 0; c < 128; ++c) {
            table[std::size_t(c)] =
                !u_hasBinaryProperty(c, UCHAR_CASED) && !u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE);
        }
        return table;
    }();
    return unit < 0x80 && ends[unit];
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

// Only Turkish, Azerbaijani, Lithuanian and Greek have upper- and lowercase
// rules of their own; every other locale maps as the root one does.
bool hasOwnCaseRules(const icu::Locale& locale) {
    static constexpr std::array<std::string_view, 8> kLanguages{"tr", "tur", "az", "aze",
                                                                "lt", "lit", "el", "ell"};
    const std::string_view language = locale.getLanguage();
    return std::find(kLanguages.begin(), kLanguages.end(), language) != kLanguages.end();
}

// Marks a BMP unit that does not map to exactly one unit by itself: a
// surrogate, a scalar whose full mapping is longer, or final sigma, whose
// lowercase depends on its neighbours. No scalar maps to a lone surrogate.
constexpr char16_t kNotAlone = 0xD800;

// The root-locale mapping of every BMP unit that maps alone, else kNotAlone.
// Built a block of 256 units at a time, on first use, since most texts touch
// only a few blocks.
class AloneMappings {
public:
    constexpr explicit AloneMappings(Casing casing) : casing_(casing) {}

    const char16_t* block(char16_t unit) {
        const std::size_t index = unit >> 8;
        std::call_once(built_[index], [&] { build(index); });
        return table_[index].data();
    }

private:
    void build(std::size_t index) {
        for (std::size_t low = 0; low < 256; ++low) {
            const char16_t unit = char16_t(index << 8 | low);
            char16_t& entry = table_[index][low];
            entry = kNotAlone;
            if (QChar::isSurrogate(unit) || (casing_ == Casing::Lower && unit == 0x03A3)) {
                continue;
            }
            UChar mapped[4];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = casing_ == Casing::Upper ? u_strToUpper(mapped, 4, &unit, 1, "", &status)
                                                            : u_strToLower(mapped, 4, &unit, 1, "", &status);
            if (U_SUCCESS(status) && length == 1) {
                entry = mapped[0];
            }
        }
    }

    Casing casing_;
    std::array<std::once_flag, 256> built_;
    std::array<std::array<char16_t, 256>, 256> table_{};
};

AloneMappings& aloneMappings(Casing casing) {
    // Made when the program is loaded, as zeroed memory: only the blocks a
    // text uses are ever written, rather than both whole tables when first used.
    static constinit AloneMappings upper(Casing::Upper);
    static constinit AloneMappings lower(Casing::Lower);
    return casing == Casing::Upper ? upper : lower;
}

// How text maps outside the pieces that ICU maps with their context.
class AloneMapper {
public:
    AloneMapper(Casing casing, const icu::Locale& locale)
        : casing_(casing),
          locale_(locale),
          mappings_(hasOwnCaseRules(locale) ? nullptr : &aloneMappings(casing)) {}

    // Maps the ASCII units from `at` on into `out` (at the same offsets) and
    // answers where they end, a block of eight at a time, in a locale that
    // maps ASCII like any other; elsewhere it maps nothing and answers `at`.
    // The block where they end may be written whole: `out` must have room
    // for the rest of the text, and the units from the answer on are
    // written again.
    qsizetype mapAsciiBlocks(QStringView text, qsizetype at, char16_t* out) const {
        if (!mappings_) {
            return at;
        }
        const char16_t* const units = text.utf16();
        const char16_t first = casing_ == Casing::Upper ? u'a' : u'A';
#if defined(__SSE2__)
        // In vector registers, written out since the compiler does not map
        // such loops that way on its own at this optimisation level.
        const __m128i lastAscii = _mm_set1_epi16(0x7F);
        const __m128i firstLetter = _mm_set1_epi16(short(first));
        const __m128i lastOffset = _mm_set1_epi16(25);
        const __m128i caseBit = _mm_set1_epi16(0x20);
        const __m128i zero = _mm_setzero_si128();
        while (at + utf16blocks::kBlock <= text.size()) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
            // A letter of the mapped case lies at most 25 above its first;
            // no unit from 0x80 up is taken for one.
            const __m128i letter =
                _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, firstLetter), lastOffset), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                             _mm_xor_si128(block, _mm_and_si128(letter, caseBit)));
            // A unit from 0x80 up survives subtracting 0x7F with saturation;
            // the ASCII units before the first such one are mapped.
            const unsigned beyondAscii =
                ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, lastAscii), zero))) &
                0xFFFF;
            if (beyondAscii != 0) {
                return at + std::countr_zero(beyondAscii) / 2;
            }
            at += utf16blocks::kBlock;
        }
#else
        const qsizetype end = utf16blocks::skipBlocksOutside(units, at, text.size(), 0x80, 0xFFFF);
        for (; at < end; ++at) {
            out[at] = char16_t(units[at] ^ (char16_t(units[at] - first) < 26 ? 0x20 : 0));
        }
#endif
        return at;
    }

    // Maps the scalar at `at` of `text` into `out` and returns its length in
    // units, which it keeps; 0 when the scalar needs its context.
    qsizetype map(QStringView text, qsizetype at, char16_t* out) {
        const char16_t unit = text.utf16()[at];
        if (!mappings_) {
            if (unit >= 0x80 || ((unit == u'i' || unit == u'I') && !dottedIPlainly())) {
                return 0;
            }
            *out = mappedAscii(unit, casing_);
            return 1;
        }
        if (unit < 0x80) {
            *out = mappedAscii(unit, casing_);
            return 1;
        }
        const char16_t mapped = mappings_->block(unit)[unit & 0xFF];
        if (mapped != kNotAlone) {
            *out = mapped;
            return 1;
        }
        // Above the BMP every full mapping is the simple one, and none looks
        // at its neighbours.
        if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            const UChar32 scalar = UChar32(QChar::surrogateToUcs4(unit, text[at + 1].unicode()));
            const UChar32 result = casing_ == Casing::Upper ? u_toupper(scalar) : u_tolower(scalar);
            if (QChar::requiresSurrogates(char32_t(result))) {
                out[0] = QChar::highSurrogate(char32_t(result));
                out[1] = QChar::lowSurrogate(char32_t(result));
                return 2;
            }
        }
        return 0;
    }

private:
    bool dottedIPlainly() {
        if (plainI_ == Unknown) {
            plainI_ = mapsDottedIPlainly(locale_) ? Yes : No;
        }
        return plainI_ == Yes;
    }

    Casing casing_;
    const icu::Locale& locale_;
    AloneMappings* mappings_;
    enum { Unknown, Yes, No } plainI_ = Unknown;
};

// Maps `text` a run at a time: the scalars that map alone straight into the
// sink, the rest in pieces that ICU maps with their context. The sink answers
// where a run goes (`runAt`), counts the units a run wrote (`ran`) and takes a
// piece's mapping in place of the `backUp` units of the run that the piece
// covers (`takePiece`), answering false to stop; mapInto then answers false.
template <typename Sink>
bool mapInto(QStringView text, Casing casing, const icu::Locale& locale, Sink& sink) {
    AloneMapper alone(casing, locale);
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        const qsizetype runStart = at;
        char16_t* const out = sink.runAt(at);
        while (at < size) {
            at = alone.mapAsciiBlocks(text, at, out);
            if (at == size) {
                break;
            }
            const qsizetype length = alone.map(text, at, out + at);
            if (length == 0) {
                break;
            }
            at += length;
        }
        sink.ran(at - runStart);
        if (at == size) {
            break;
        }
        qsizetype pieceStart = at;
        while (pieceStart > runStart && !endsCaseContext(text[pieceStart - 1].unicode())) {
            --pieceStart;
        }
        qsizetype pieceEnd = at + 1;
        while (pieceEnd < size && !endsCaseContext(text[pieceEnd].unicode())) {
            ++pieceEnd;
        }
        icu::UnicodeString piece = aliasing(text.sliced(pieceStart, pieceEnd - pieceStart));
        const icu::UnicodeString& mapped = mappedByIcu(piece, casing, locale);
        if (!sink.takePiece(at - pieceStart, pieceEnd - pieceStart, mapped, size - pieceEnd)) {
            return false;
        }
        at = pieceEnd;
    }
    return true;
}

// The whole mapping of a text, into a result that grows where a piece maps
// longer than it is.
class GrowingResult {
public:
    explicit GrowingResult(qsizetype size) : result_(uninitializedText(size)) {}

    // Scalars that map alone keep their length, and every piece leaves room
    // for the rest of the text at that length, so a run needs no growth.
    char16_t* runAt(qsizetype at) { return reinterpret_cast<char16_t*>(result_.data()) + written_ - at; }
    void ran(qsizetype units) { written_ += units; }
    bool takePiece(qsizetype backUp, qsizetype, const icu::UnicodeString& mapped, qsizetype rest) {
        written_ -= backUp;
        if (written_ + mapped.length() + rest > result_.size()) {
            result_.resize(written_ + mapped.length() + rest + result_.size() / 8);
        }
        std::copy_n(reinterpret_cast<const QChar*>(mapped.getBuffer()), mapped.length(),
                    result_.data() + written_);
        written_ += mapped.length();
        return true;
    }

    QString finish() {
        result_.resize(written_);
        return std::move(result_);
    }

private:
    QString result_;
    qsizetype written_ = 0;
};

// The mapping of one part of a text into its own place of a result shared by
// all parts, which holds only while every piece keeps its length: it stops at
// the first that does not, and once any other part has stopped.
class PartInPlace {
public:
    PartInPlace(char16_t* out, std::atomic<bool>& abandoned) : out_(out), abandoned_(abandoned) {}

    char16_t* runAt(qsizetype) { return out_; }
    void ran(qsizetype units) { written_ += units; }
    bool takePiece(qsizetype backUp, qsizetype pieceLength, const icu::UnicodeString& mapped, qsizetype) {
        if (mapped.length() != pieceLength || abandoned_.load(std::memory_order_relaxed)) {
            abandoned_ = true;
            return false;
        }
        written_ -= backUp;
        std::copy_n(mapped.getBuffer(), mapped.length(), out_ + written_);
        written_ += mapped.length();
        return true;
    }

private:
    char16_t* const out_;
    std::atomic<bool>& abandoned_;
    qsizetype written_ = 0;
};

// Texts from this size on are mapped in parts at the same time, of at least
// the least part's size.
constexpr qsizetype kPartedSize = qsizetype(1) << 19;
constexpr qsizetype kLeastPart = qsizetype(1) << 17;

// Where the parts of a large text start, and its end: each part after the
// first starts right after a unit that ends every case context, so it maps
// exactly as it does inside the whole text.
std::vector<qsizetype> partBounds(QStringView text) {
    const std::size_t parts = Dispatch::concurrentParts(std::size_t(text.size()) * sizeof(char16_t),
                                                        std::size_t(kLeastPart) * sizeof(char16_t));
    return partBoundsWhere(text.size(), parts, 1,
                           [text](qsizetype at) { return endsCaseContext(text[at - 1].unicode()); });
}

// The mapping of a large text made by parts at once, when every piece keeps
// its length; nothing when one does not, and the text is then mapped whole.
std::optional<QString> caseMappedInParts(QStringView text, Casing casing, const icu::Locale& locale) {
    const std::vector<qsizetype> bounds = partBounds(text);
    if (bounds.size() < 3) {
        return std::nullopt;
    }
    QString result = uninitializedText(text.size());
    char16_t* const out = reinterpret_cast<char16_t*>(result.data());
    std::atomic<bool> abandoned{false};
    Dispatch::concurrentPerform(bounds.size() - 1, [&](std::size_t part) {
        const qsizetype start = bounds[part];
        PartInPlace sink(out + start, abandoned);
        mapInto(text.sliced(start, bounds[part + 1] - start), casing, locale, sink);
    });
    if (abandoned) {
        return std::nullopt;
    }
    return result;
}

QString caseMapped(QStringView text, Casing casing, const icu::Locale& locale) {
    if (text.size() >= kPartedSize) {
        if (std::optional<QString> mapped = caseMappedInParts(text, casing, locale)) {
            return std::move(*mapped);
        }
    }
    GrowingResult result(text.size());
    mapInto(text, casing, locale, result);
    return result.finish();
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
    QString result = reservedText(text.size());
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
