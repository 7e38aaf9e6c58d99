/*
 * Finds line breaks in UTF-16 text and cuts a text or a list of lines at them. nextLineBreak and
 * previousLineBreak test sixteen units a step with SSE2 where it is built in, then finish unit by
 * unit. partingLineBreaks uses nextLineBreak to pick breaks near even shares of the text, and
 * lineParts slices at those breaks. lineViews collects what forEachLine yields, and joinLineViews
 * hands its list to the templated join.
 */
#include "Platform/Text/LineViews.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Text/Lines.h"

namespace platform {
namespace {

#if defined(__SSE2__)
// Two mask bits for each of the eight units of `block` that is a newline unit:
// U+000A-U+000D, U+0085, U+2028 or U+2029, all of which are breaks.
int breakMask(__m128i block) {
    const __m128i lineFeed = _mm_set1_epi16(0x0A);
    const __m128i three = _mm_set1_epi16(3);
    const __m128i nextLine = _mm_set1_epi16(0x85);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i paragraph = _mm_set1_epi16(0x2029);
    const __m128i zero = _mm_setzero_si128();
    // Unsigned unit - 0x0A at most 3: the saturating subtraction of 3 is 0.
    const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, lineFeed), three), zero);
    // Both 0x2028 | 1 and 0x2029 | 1 equal 0x2029, so one comparison covers both separators.
    const __m128i other =
        _mm_or_si128(_mm_cmpeq_epi16(block, nextLine), _mm_cmpeq_epi16(_mm_or_si128(block, one), paragraph));
    // movemask takes one bit per byte, so a matching 16-bit lane k sets the two bits 2k and 2k +
    // 1.
    return _mm_movemask_epi8(_mm_or_si128(control, other));
}

__m128i loadBlock(const char16_t* units) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
}
#endif

}  // namespace

qsizetype nextLineBreak(QStringView text, qsizetype from) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
#if defined(__SSE2__)
    // Sixteen units a step: lines average a few dozen units, and a text is
    // mostly read from memory rather than cache, so fewer, wider steps win.
    while (from + 16 <= size) {
        const int low = breakMask(loadBlock(units + from));
        const int high = breakMask(loadBlock(units + from + 8));
        if ((low | high) != 0) {
            const unsigned mask = unsigned(low) | unsigned(high) << 16;
            // Lane k of the high block lands at bits 2k + 16, so ctz / 2 is the unit offset: a
            // break at unit 10 sets bits 20 and 21, giving from + 10.
            return from + __builtin_ctz(mask) / 2;
        }
        from += 16;
    }
#endif
    while (from < size && !isNewlineScalar(units[from])) {
        ++from;
    }
    return from;
}

qsizetype previousLineBreak(QStringView text, qsizetype end) {
    const char16_t* const units = text.utf16();
#if defined(__SSE2__)
    // Each block covers [end - 16, end), and end >= 16 keeps both loads inside the text.
    while (end >= 16) {
        const int low = breakMask(loadBlock(units + end - 16));
        const int high = breakMask(loadBlock(units + end - 8));
        if ((low | high) != 0) {
            const unsigned mask = unsigned(low) | unsigned(high) << 16;
            // The highest set bit picks the last break in the block: a break at its last unit sets
            // bits 30 and 31, giving end - 16 + 15.
            return end - 16 + (31 - __builtin_clz(mask)) / 2;
        }
        end -= 16;
    }
#endif
    while (end > 0 && !isNewlineScalar(units[end - 1])) {
        --end;
    }
    // The loop stops just after the break, so end - 1 is its offset; with no break, end reaches 0
    // and this gives -1.
    return end - 1;
}

std::vector<qsizetype> partingLineBreaks(QStringView text, std::size_t parts) {
    const qsizetype size = text.size();
    std::vector<qsizetype> breaks;
    for (std::size_t i = 1; i < parts; ++i) {
        const qsizetype share = size / qsizetype(parts) * qsizetype(i);
        const qsizetype lineBreak =
            nextLineBreak(text, breaks.empty() ? share : std::max(share, breaks.back() + 1));
        // Later shares lie further on and would find no break either, so the list ends short.
        if (lineBreak == size) {
            break;
        }
        breaks.push_back(lineBreak);
    }
    return breaks;
}

std::vector<QStringView> lineParts(QStringView text, std::size_t parts) {
    const std::vector<qsizetype> breaks = partingLineBreaks(text, parts);
    std::vector<QStringView> cut;
    cut.reserve(breaks.size() + 1);
    qsizetype start = 0;
    for (const qsizetype lineBreak : breaks) {
        cut.push_back(text.sliced(start, lineBreak - start));
        start = lineBreak + 1;
    }
    cut.push_back(text.sliced(start));
    return cut;
}

std::vector<QStringView> lineViews(QStringView text) {
    std::vector<QStringView> lines;
    lines.reserve(std::size_t(text.size() / 40 + 1));
    forEachLine(text, [&lines](QStringView line) { lines.push_back(line); });
    return lines;
}

QString joinLineViews(const std::vector<QStringView>& lines) {
    return joinLineViews(lines.size(), [&lines](std::size_t i) { return lines[i]; });
}

}  // namespace platform
