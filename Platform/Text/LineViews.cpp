#include "Platform/Text/LineViews.h"

#include <algorithm>
#include <bitset>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Text/Lines.h"

namespace platform {
namespace {

// Every newline scalar lies in the basic plane, so testing code units finds
// exactly the breaks; the table spares a call per unit.
const std::bitset<0x10000>& newlineUnits() {
    static const std::bitset<0x10000> units = [] {
        std::bitset<0x10000> table;
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            table[unit] = isNewlineScalar(unit);
        }
        return table;
    }();
    return units;
}

// The first unit from `from` on that may be a break, eight units at a time:
// a block is skipped when no unit in it lies in U+000A–U+000D, is U+0085 or is
// U+2028/U+2029. A unit it stops at is checked against the table.
qsizetype skipNonBreaks(const char16_t* units, qsizetype from, qsizetype size) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi16(0x0A);
    const __m128i three = _mm_set1_epi16(3);
    const __m128i nextLine = _mm_set1_epi16(0x85);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i paragraph = _mm_set1_epi16(0x2029);
    const __m128i zero = _mm_setzero_si128();
    while (from + 8 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from));
        // Unsigned unit - 0x0A at most 3: the saturating subtraction of 3 is 0.
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, lineFeed), three), zero);
        const __m128i other = _mm_or_si128(_mm_cmpeq_epi16(block, nextLine),
                                           _mm_cmpeq_epi16(_mm_or_si128(block, one), paragraph));
        const int mask = _mm_movemask_epi8(_mm_or_si128(control, other));
        if (mask != 0) {
            return from + __builtin_ctz(unsigned(mask)) / 2;
        }
        from += 8;
    }
#else
    (void)units;
#endif
    return from < size ? from : size;
}

}  // namespace

std::vector<QStringView> lineViews(QStringView text) {
    std::vector<QStringView> lines;
    lines.reserve(std::size_t(text.size() / 40 + 1));
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    const std::bitset<0x10000>& breaks = newlineUnits();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        i = skipNonBreaks(units, i, size);
        if (i == size) {
            break;
        }
        if (breaks[units[i]]) {
            lines.push_back(text.sliced(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    lines.push_back(text.sliced(start));
    return lines;
}

QString joinLineViews(const std::vector<QStringView>& lines) {
    if (lines.empty()) {
        return QString();
    }
    qsizetype size = qsizetype(lines.size()) - 1;
    for (const QStringView line : lines) {
        size += line.size();
    }
    QString joined(size, Qt::Uninitialized);
    QChar* out = joined.data();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            *out++ = u'\n';
        }
        out = std::copy(lines[i].begin(), lines[i].end(), out);
    }
    return joined;
}

}  // namespace platform
