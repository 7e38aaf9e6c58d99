#include "Platform/Text/CanonicalText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "Platform/Text/BreakIterators.h"

namespace platform {
namespace {

// The offset of the first unit from `at` on that is `least` or more, or
// `size` when there is none.
qsizetype firstUnitFrom(const char16_t* units, qsizetype at, qsizetype size, char16_t least) {
#if defined(__SSE2__)
    // Eight units at a time: a unit from `least` up survives subtracting
    // least - 1 with saturation.
    const __m128i below = _mm_set1_epi16(short(least - 1));
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= size; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const int small = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, below), zero));
        if (small != 0xFFFF) {
            return at + __builtin_ctz(unsigned(~small) & 0xFFFFu) / 2;
        }
    }
#endif
    while (at < size && units[at] < least) {
        ++at;
    }
    return at;
}

// No character below U+00C0 has a decomposition or combines with its
// neighbours into one character (but for CR LF), so such text is its own
// canonical form; most lines of real text take this path.
bool belowFirstDecomposable(QStringView text) {
    return firstUnitFrom(text.utf16(), 0, text.size(), 0xC0) == text.size();
}

// Text in which a plain substring search gives the canonical answer: nothing
// decomposes, and no character spans two units (CR LF aside, which a needle
// ending in CR could split).
bool plainForSearch(QStringView text) {
    const char16_t* const units = text.utf16();
    qsizetype at = 0;
#if defined(__SSE2__)
    // Eight units at a time: a unit from U+00C0 up survives subtracting
    // U+00BF with saturation, and CR compares equal.
    const __m128i lastPlain = _mm_set1_epi16(0xBF);
    const __m128i carriageReturn = _mm_set1_epi16(0x0D);
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= text.size(); at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i beyond =
            _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(block, lastPlain), zero), _mm_set1_epi16(-1));
        if (_mm_movemask_epi8(_mm_or_si128(beyond, _mm_cmpeq_epi16(block, carriageReturn))) != 0) {
            return false;
        }
    }
#endif
    return std::all_of(units + at, units + text.size(),
                       [](char16_t unit) { return unit < 0xC0 && unit != u'\r'; });
}

// The first offset in [from, end) of a scalar whose canonical decomposition
// leaves a plain unit (one below U+00C0) that no combining mark follows:
// U+037E to ";", U+0387 to U+00B7, U+1FEF to "`", U+1FFD to U+00B4, and the
// Kelvin sign to "K"; -1 when there is none. Every other decomposition that
// yields a plain unit puts a mark right after it.
qsizetype plainSingletonIn(QStringView text, qsizetype from, qsizetype end) {
    const char16_t* const units = text.utf16();
    constexpr char16_t kFirstSingleton = 0x037E;
    const auto isSingleton = [](char16_t unit) {
        return unit >= kFirstSingleton &&
               (unit == 0x037E || unit == 0x0387 || unit == 0x1FEF || unit == 0x1FFD || unit == 0x212A);
    };
    qsizetype at = from;
#if defined(__SSE2__)
    // Most blocks hold no unit from the first singleton up, which one
    // saturating subtraction tells.
    const __m128i beforeSingletons = _mm_set1_epi16(short(kFirstSingleton - 1));
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= end; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, beforeSingletons), zero)) == 0xFFFF) {
            continue;
        }
        __m128i found = _mm_setzero_si128();
        for (const char16_t singleton : {0x037E, 0x0387, 0x1FEF, 0x1FFD, 0x212A}) {
            found = _mm_or_si128(found, _mm_cmpeq_epi16(block, _mm_set1_epi16(short(singleton))));
        }
        if (_mm_movemask_epi8(found) != 0) {
            break;
        }
    }
#endif
    const char16_t* const singleton = std::find_if(units + at, units + end, isSingleton);
    return singleton == units + end ? -1 : singleton - units;
}

bool holdsPlainSingleton(QStringView text) {
    return plainSingletonIn(text, 0, text.size()) >= 0;
}

const UChar* icu(QStringView text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

// Runs an ICU string transform that reports the length it needs when the
// buffer is too small, growing the buffer once. Nothing when ICU fails.
template <typename Transform>
std::optional<QString> transformed(qsizetype sizeHint, Transform transform) {
    QString result(sizeHint + sizeHint / 2 + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = transform(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        status = U_ZERO_ERROR;
        length = transform(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
    }
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    result.resize(length);
    return result;
}

std::optional<QString> decomposedIfDifferent(QStringView text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const int32_t normalPrefix = unorm2_spanQuickCheckYes(nfd, icu(text), int32_t(text.size()), &status);
    if (U_FAILURE(status) || normalPrefix == text.size()) {
        return std::nullopt;
    }
    return transformed(text.size(), [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return unorm2_normalize(nfd, icu(text), int32_t(text.size()), buffer, capacity, error);
    });
}

// The canonical decompositions of U+00C0...U+00FF, taken once from the
// normalizer. Text below U+0100 is decomposed with them, without the
// normalizer: every character below U+0100 has combining class 0 and these
// decompose to a letter and at most one mark, so nothing reorders.
struct Latin1Decompositions {
    std::array<std::array<char16_t, 2>, 0x40> units{};
    std::array<std::uint8_t, 0x40> sizes{};
    // False when one of them is not so (then the normalizer does all).
    bool usable = true;
};

const Latin1Decompositions& latin1Decompositions() {
    static const Latin1Decompositions table = [] {
        Latin1Decompositions made;
        for (char16_t unit = 0xC0; unit <= 0xFF; ++unit) {
            const QStringView character(&unit, 1);
            const QString form = decomposedIfDifferent(character).value_or(character.toString());
            if (form.size() > 2 || form.isEmpty()) {
                made.usable = false;
                continue;
            }
            made.sizes[unit - 0xC0] = std::uint8_t(form.size());
            for (qsizetype k = 0; k < form.size(); ++k) {
                made.units[unit - 0xC0][std::size_t(k)] = form[k].unicode();
            }
        }
        return made;
    }();
    return table;
}

// decomposedIfDifferent for text made only of units below U+0100: false, and
// nothing done, when the text holds another unit.
bool latin1DecomposedIfDifferent(QStringView text, const Latin1Decompositions& table,
                                 std::optional<QString>& form) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    qsizetype added = 0;
    for (qsizetype at = firstUnitFrom(units, 0, size, 0xC0); at < size;
         at = firstUnitFrom(units, at + 1, size, 0xC0)) {
        if (units[at] >= 0x100) {
            return false;
        }
        added += table.sizes[units[at] - 0xC0] - 1;
    }
    if (added == 0) {
        // Only characters without a decomposition (such as U+00D7).
        form.reset();
        return true;
    }
    form.emplace(size + added, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(form->data());
    for (qsizetype at = 0;;) {
        const qsizetype next = firstUnitFrom(units, at, size, 0xC0);
        out = std::copy(units + at, units + next, out);
        if (next == size) {
            return true;
        }
        const std::size_t entry = units[next] - 0xC0u;
        out = std::copy_n(table.units[entry].begin(), table.sizes[entry], out);
        at = next + 1;
    }
}

QString decomposed(QStringView text) {
    return decomposedIfDifferent(text).value_or(text.toString());
}

}  // namespace

std::optional<QString> canonicalFormIfDifferent(QStringView text) {
    if (belowFirstDecomposable(text)) {
        return std::nullopt;
    }
    const Latin1Decompositions& latin1 = latin1Decompositions();
    std::optional<QString> form;
    if (latin1.usable && latin1DecomposedIfDifferent(text, latin1, form)) {
        return form;
    }
    return decomposedIfDifferent(text);
}

QString canonicalForm(const QString& text) {
    return canonicalFormIfDifferent(text).value_or(text);
}

QString caseFoldedCanonicalForm(QStringView text) {
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        return text.toString().toLower();
    }
    // Folding a decomposed text and decomposing again is the canonical caseless
    // match: folding may produce characters that have decompositions.
    const QString source = decomposed(text);
    const std::optional<QString> folded =
        transformed(source.size(), [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
            return u_strFoldCase(buffer, capacity, icu(source), int32_t(source.size()), U_FOLD_CASE_DEFAULT,
                                 error);
        });
    return decomposed(folded.value_or(source));
}

bool containsCanonically(QStringView text, QStringView needle) {
    return CanonicalMatcher(needle).isFoundIn(text);
}

CanonicalMatcher::CanonicalMatcher(QStringView needle)
    : needle_(decomposed(needle)),
      plainNeedle_(plainForSearch(needle)),
      asciiNeedle_(plainNeedle_ &&
                   std::all_of(needle.begin(), needle.end(), [](QChar c) { return c.unicode() < 0x80; })),
      first_(needle_.isEmpty() ? 0 : needle_.front().unicode()),
      last_(needle_.isEmpty() ? 0 : needle_.back().unicode()) {}

qsizetype CanonicalMatcher::indexIn(QStringView text, qsizetype from) const {
    const qsizetype length = needle_.size();
    const qsizetype lastStart = text.size() - length;
    const char16_t* const units = text.utf16();
    const auto* const needle = reinterpret_cast<const char16_t*>(needle_.utf16());
    const auto matchesAt = [&](qsizetype at) {
        return std::equal(needle + 1, needle + length, units + at + 1);
    };
    qsizetype at = from;
#if defined(__SSE2__)
    // Eight starts at a time are tested on the needle's first and last units,
    // and only the starts that pass both are compared whole: lines are short
    // and a needle is searched in each, so no per-search table pays off.
    const __m128i first = _mm_set1_epi16(short(first_));
    const __m128i last = _mm_set1_epi16(short(last_));
    for (; at + 8 <= lastStart + 1; at += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + length - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (matchesAt(at + bit / 2)) {
                return at + bit / 2;
            }
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; at <= lastStart; ++at) {
        if (units[at] == first_ && matchesAt(at)) {
            return at;
        }
    }
    return -1;
}

qsizetype CanonicalMatcher::nextPossibleIn(QStringView text, qsizetype from) const {
    if (needle_.isEmpty()) {
        return -1;
    }
    if (!plainNeedle_) {
        return from;
    }
    // See isFoundIn: where the needle is not held unit for unit, only a
    // plain singleton lets it be found.
    const qsizetype held = indexIn(text, from);
    const qsizetype singleton = plainSingletonIn(text, from, held < 0 ? text.size() : held);
    return singleton >= 0 ? singleton : held;
}

bool CanonicalMatcher::isFoundIn(QStringView text) const {
    if (needle_.isEmpty()) {
        return false;
    }
    if (plainNeedle_) {
        if (plainForSearch(text)) {
            return indexIn(text) >= 0;
        }
        // An ASCII needle found with ASCII on both sides (or an end of the
        // text) is found without decomposing: decomposition leaves ASCII units
        // side by side where they are, and there is a boundary between two
        // ASCII units but inside CR LF.
        if (asciiNeedle_) {
            const char16_t* const units = text.utf16();
            for (qsizetype at = indexIn(text); at >= 0; at = indexIn(text, at + 1)) {
                const qsizetype end = at + needle_.size();
                const bool boundaryBefore =
                    at == 0 || (units[at - 1] < 0x80 && (units[at - 1] != u'\r' || needle_.front() != u'\n'));
                if (boundaryBefore && (end == text.size() || units[end] < 0x80)) {
                    return true;
                }
            }
        }
        // A plain needle found in the decomposed text at character boundaries
        // is made of units the text holds as they are: a plain unit that a
        // decomposition leaves is followed by its mark (which no boundary
        // separates from it, and a plain needle does not hold), and
        // decomposing never joins units the text keeps apart. So a text
        // without the needle and without a plain singleton needs no
        // decomposing.
        if (!holdsPlainSingleton(text) && indexIn(text) < 0) {
            return false;
        }
    }
    // A text that already is its own canonical form is searched in place.
    const std::optional<QString> decomposedText = canonicalFormIfDifferent(text);
    const QStringView haystack = decomposedText ? QStringView(*decomposedText) : text;
    std::unique_ptr<icu::BreakIterator> characters;
    const auto isBoundary = [&](qsizetype at) {
        if (at == 0 || at == haystack.size()) {
            return true;
        }
        // Two ASCII units have a character boundary between them but in CR LF;
        // anything else (a combining mark after the match, say) takes the rules.
        const char16_t before = haystack[at - 1].unicode();
        const char16_t after = haystack[at].unicode();
        if (before < 0x80 && after < 0x80) {
            return before != u'\r' || after != u'\n';
        }
        if (!characters) {
            characters = makeBreakIterator(BreakKind::Character, haystack);
        }
        return !characters || characters->isBoundary(int32_t(at));
    };
    for (qsizetype at = indexIn(haystack); at >= 0; at = indexIn(haystack, at + 1)) {
        if (isBoundary(at) && isBoundary(at + needle_.size())) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
