#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Platform/Text/CanonicalText.h"

// The records that lines are sorted by, the keys they point to, and the
// comparisons of keys that the sort and the merge of sorted runs share.
namespace scrivloom::linesort {

// A line of the text while it is sorted: where its key is (the line itself,
// or its key in the key store when that differs) and the next units of the
// key, packed so that comparing two prefixes as integers orders them as those
// units would be ordered. Offsets of 32 bits serve every text under 2 Gi
// units, which makes a record 16 bytes.
template <typename Offset>
struct LineRecord {
    std::uint64_t prefix = 0;
    Offset key = 0;
    // The key's length, with kStored<Offset> set when the key is in the store.
    Offset size = 0;
};
static_assert(sizeof(LineRecord<std::uint32_t>) == 16);

// Where a line is in the text, once its key is no longer needed. No member
// is set when it is made: long lists of them are written once, in parts.
template <typename Offset>
struct LineSpan {
    Offset start;
    Offset size;
};

template <typename Offset>
constexpr Offset kStored = Offset(1) << (8 * sizeof(Offset) - 1);

// The keys of the lines that are not their own keys, each after the place
// and length of its line, so that the lines can be found again once sorted.
// Lines are placed by their offset in the whole text, which is also their
// input order, even when a store holds the keys of only a part of it.
template <typename Offset>
class Keys {
public:
    using Record = LineRecord<Offset>;

    Keys(QStringView text, bool foldCase) : text_(text.utf16()), foldCase_(foldCase) {}

    Record add(QStringView line) {
        const auto start = Offset(line.utf16() - text_);
        const auto size = Offset(line.size());
        std::optional<QString> key;
        if (foldCase_) {
            key = platform::caseFoldedCanonicalForm(line);
            if (*key == line) {
                key.reset();
            }
        } else {
            key = platform::canonicalFormIfDifferent(line);
        }
        if (!key) {
            return {0, start, size};
        }
        const Offset header[] = {start, size};
        store_.append(reinterpret_cast<const QChar*>(header), kHeaderUnits);
        const Record record{0, Offset(store_.size()), Offset(key->size()) | kStored<Offset>};
        store_ += *key;
        return record;
    }

    const char16_t* units(const Record& record) const {
        return (record.size & kStored<Offset>)
                   ? reinterpret_cast<const char16_t*>(store_.utf16()) + record.key
                   : text_ + record.key;
    }
    static Offset length(const Record& record) { return record.size & ~kStored<Offset>; }

    // Where the record's line starts in the text: the lines' input order.
    Offset lineStart(const Record& record) const {
        return (record.size & kStored<Offset>) ? header(record)[0] : record.key;
    }

    // Where the record's line is in the text.
    LineSpan<Offset> line(const Record& record) const {
        if (!(record.size & kStored<Offset>)) {
            return {record.key, record.size};
        }
        const std::array<Offset, 2> place = header(record);
        return {place[0], place[1]};
    }

private:
    static constexpr qsizetype kHeaderUnits = qsizetype(2 * sizeof(Offset) / sizeof(char16_t));

    std::array<Offset, 2> header(const Record& record) const {
        std::array<Offset, 2> place{};
        std::memcpy(place.data(), units(record) - kHeaderUnits, sizeof place);
        return place;
    }

    const char16_t* text_;
    bool foldCase_;
    QString store_;
};

// Packs the key units from `depth` on into 8 bytes, the first byte highest: a
// unit below 0x80 takes one byte (its value plus one), any other unit three
// (0x81 plus its top six bits, then the rest), so every code is ordered as its
// unit, no code is the start of another and a key that ends leaves bytes of 0,
// below every code. Answers the prefix and sets `whole` to the number of
// units whose codes it holds in full.
inline std::uint64_t packedPrefix(const char16_t* units, std::size_t size, std::size_t depth,
                                  std::size_t& whole) {
#if defined(__SSE2__)
    // Eight ASCII units, the common case, packed in one step.
    if (size - depth >= 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + depth));
        const __m128i ascii =
            _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) == 0xFFFF) {
            const __m128i codes = _mm_add_epi8(_mm_packus_epi16(block, block), _mm_set1_epi8(1));
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, &codes, sizeof bytes);
            whole = 8;
            // The first unit's code is the lowest byte in memory and goes highest.
            return __builtin_bswap64(bytes);
        }
    }
#endif
    std::uint64_t packed = 0;
    int bytes = 0;
    std::size_t i = depth;
    for (; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            if (bytes == 8) {
                break;
            }
            packed = packed << 8 | (unsigned(unit) + 1);
            ++bytes;
            continue;
        }
        const std::uint64_t code = std::uint64_t(0x81u + (unit >> 10)) << 16 |
                                   (unsigned(unit >> 2) & 0xFFu) << 8 | (unsigned(unit) & 3u);
        if (bytes > 5) {
            // Only the code's first bytes fit.
            packed = packed << 8 * (8 - bytes) | code >> 8 * (3 - (8 - bytes));
            bytes = 8;
            break;
        }
        packed = packed << 24 | code;
        bytes += 3;
    }
    whole = i - depth;
    return bytes == 0 ? 0 : packed << 8 * (8 - bytes);
}

inline int compareUnits(const char16_t* x, std::size_t xSize, const char16_t* y, std::size_t ySize) {
    const std::size_t common = std::min(xSize, ySize);
    std::size_t i = 0;
    for (; i + 4 <= common; i += 4) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, x + i, sizeof a);
        std::memcpy(&b, y + i, sizeof b);
        if (a != b) {
            break;
        }
    }
    for (; i < common; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i] ? -1 : 1;
        }
    }
    return xSize == ySize ? 0 : (xSize < ySize ? -1 : 1);
}

// Whether line `a` (its key in `aKeys`) goes before line `b` when their keys
// agree on their first `depth` units: by the rest of the keys, and equal keys
// by input order in both directions.
template <bool Descending, typename Offset>
bool goesBefore(const LineRecord<Offset>& a, const Keys<Offset>& aKeys, const LineRecord<Offset>& b,
                const Keys<Offset>& bKeys, std::size_t depth) {
    const std::size_t aSize = Keys<Offset>::length(a);
    const std::size_t bSize = Keys<Offset>::length(b);
    const int order =
        compareUnits(aKeys.units(a) + depth, aSize - depth, bKeys.units(b) + depth, bSize - depth);
    if (order != 0) {
        return Descending ? order > 0 : order < 0;
    }
    return aKeys.lineStart(a) < bKeys.lineStart(b);
}

}  // namespace scrivloom::linesort
