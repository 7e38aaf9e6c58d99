#include "Application/Transforms/LetterRotation.h"

#include <QChar>
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scrivloom {

namespace {

// Checks the units of `units` from `at` up to `end` (one more when a pair
// starts at its last unit) for unpaired surrogates; answers where the check
// stopped, or -1 at an unpaired surrogate.
qsizetype pairedUpTo(const char16_t* units, qsizetype at, qsizetype end, qsizetype size) {
    while (at < end) {
        if (QChar::isHighSurrogate(units[at]) && at + 1 < size && QChar::isLowSurrogate(units[at + 1])) {
            at += 2;
        } else if (QChar::isSurrogate(units[at])) {
            return -1;
        } else {
            ++at;
        }
    }
    return at;
}

#if defined(__SSE2__)
constexpr qsizetype kBlock = 8;

// A lane is all ones where `values` is at most `most` (unsigned): only then
// does subtracting `most` saturate to zero.
__m128i atMost(__m128i values, __m128i most) {
    return _mm_cmpeq_epi16(_mm_subs_epu16(values, most), _mm_setzero_si128());
}

__m128i rotatedLetters(__m128i block) {
    const __m128i fromA = _mm_sub_epi16(_mm_or_si128(block, _mm_set1_epi16(0x20)), _mm_set1_epi16(u'a'));
    const __m128i letter = atMost(fromA, _mm_set1_epi16(25));
    const __m128i firstHalf = atMost(fromA, _mm_set1_epi16(12));
    // 13 for a–m, -13 for n–z: -13 with the bits that differ from 13 flipped.
    const __m128i shift =
        _mm_xor_si128(_mm_set1_epi16(-13), _mm_and_si128(firstHalf, _mm_set1_epi16(13 ^ -13)));
    return _mm_add_epi16(block, _mm_and_si128(letter, shift));
}

bool holdsSurrogate(__m128i block) {
    return _mm_movemask_epi8(
               atMost(_mm_sub_epi16(block, _mm_set1_epi16(short(0xD800))), _mm_set1_epi16(0x7FF))) != 0;
}
#endif

}  // namespace

bool rotateLettersOfWellFormed(QStringView text, char16_t* out) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    qsizetype at = 0;
    // Units before `paired` are known not to be unpaired surrogates; it runs
    // one past `at` when a pair straddles the end of a block.
    qsizetype paired = 0;
#if defined(__SSE2__)
    // Surrogates are rare: the units of a block are looked at one by one
    // only when it holds one.
    for (; at + kBlock <= size; at += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), rotatedLetters(block));
        if (holdsSurrogate(block)) {
            paired = pairedUpTo(units, std::max(paired, at), at + kBlock, size);
            if (paired < 0) {
                return false;
            }
        }
    }
#endif
    for (qsizetype k = at; k < size; ++k) {
        out[k] = rotatedLetter(units[k]);
    }
    return pairedUpTo(units, std::max(paired, at), size, size) >= 0;
}

}  // namespace scrivloom
