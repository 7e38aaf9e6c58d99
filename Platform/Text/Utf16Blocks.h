#pragma once

#include <QtGlobal>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::utf16blocks {

// Scans over UTF-16 a block of eight units at a time, in vector registers
// where the target has them, for the passes that only look closely at the
// rare units (surrogates, non-ASCII) and skip the rest whole.

constexpr qsizetype kBlock = 8;

// The start of the first whole block from `at` on that holds a unit in
// [low, high], or the start of the last part block of `units[0, size)`
// (fewer than eight units) when no whole block does.
inline qsizetype skipBlocksOutside(const char16_t* units, qsizetype at, qsizetype size, char16_t low,
                                   char16_t high) {
#if defined(__SSE2__)
    // A unit lies in the range when subtracting `low` (wrapping) leaves at
    // most `high - low`, which then saturates to zero.
    const __m128i first = _mm_set1_epi16(short(low));
    const __m128i span = _mm_set1_epi16(short(high - low));
    const __m128i zero = _mm_setzero_si128();
    while (at + kBlock <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i inside = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, first), span), zero);
        if (_mm_movemask_epi8(inside) != 0) {
            break;
        }
        at += kBlock;
    }
#else
    while (at + kBlock <= size) {
        bool inside = false;
        for (qsizetype k = 0; k < kBlock; ++k) {
            inside |= char16_t(units[at + k] - low) <= char16_t(high - low);
        }
        if (inside) {
            break;
        }
        at += kBlock;
    }
#endif
    return at;
}

// Copies the ASCII units at the start of `units[0, size)` to `out` as bytes,
// a whole block at a time, and answers how many it copied: up to the first
// unit from 0x80 up, or (in vector registers) to the last part block. The
// block of that unit may be written whole (every unit makes at least one byte
// of UTF-8, so its bytes stay within the block's UTF-8), to be written again
// from the answer on.
inline qsizetype narrowAsciiBlocks(const char16_t* units, qsizetype size, char* out) {
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    // Two blocks a step while both are ASCII (their units together have no
    // bit from 0x80 up), then the last one alone.
    while (at + 2 * kBlock <= size) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + kBlock));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(low, high), nonAscii), zero)) !=
            0xFFFF) {
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(low, high));
        at += 2 * kBlock;
    }
    while (at + kBlock <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(block, block));
        const unsigned beyondAscii =
            ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, nonAscii), zero))) & 0xFFFF;
        if (beyondAscii != 0) {
            return at + std::countr_zero(beyondAscii) / 2;
        }
        at += kBlock;
    }
#else
    while (at < size && units[at] < 0x80) {
        out[at] = char(units[at]);
        ++at;
    }
#endif
    return at;
}

}  // namespace platform::utf16blocks
