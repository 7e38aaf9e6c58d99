#include "Application/Commands/LineKeySort.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "Platform/Foundation/HugePages.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {
namespace {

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

template <typename Offset>
constexpr Offset kStored = Offset(1) << (8 * sizeof(Offset) - 1);

// Sorting runs of at most this many lines that share a beginning compares
// their keys in full rather than by another round of prefixes.
constexpr std::ptrdiff_t kSmallRun = 24;

// The keys of the lines that are not their own keys, each after the place
// and length of its line, so that the lines can be found again once sorted.
// Given back before the result is made.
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

    // Turns every record into the place and length of its line, and gives
    // the store back.
    void resolveLines(std::vector<Record>& records) {
        for (Record& record : records) {
            if (record.size & kStored<Offset>) {
                const std::array<Offset, 2> line = header(record);
                record.key = line[0];
                record.size = line[1];
            }
        }
        store_ = QString();
    }

private:
    static constexpr qsizetype kHeaderUnits = qsizetype(2 * sizeof(Offset) / sizeof(char16_t));

    std::array<Offset, 2> header(const Record& record) const {
        std::array<Offset, 2> line{};
        std::memcpy(line.data(), units(record) - kHeaderUnits, sizeof line);
        return line;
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
std::uint64_t packedPrefix(const char16_t* units, std::size_t size, std::size_t depth, std::size_t& whole) {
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

int compareUnits(const char16_t* x, std::size_t xSize, const char16_t* y, std::size_t ySize) {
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

// Lines whose keys agree on their first `depth` units, in key order from
// there on; lines with equal keys keep their input order in both directions.
template <bool Descending, typename Offset>
struct RecordOrder {
    const Keys<Offset>& keys;
    std::size_t depth;

    bool operator()(const LineRecord<Offset>& a, const LineRecord<Offset>& b) const {
        const std::size_t aSize = Keys<Offset>::length(a);
        const std::size_t bSize = Keys<Offset>::length(b);
        const int order =
            compareUnits(keys.units(a) + depth, aSize - depth, keys.units(b) + depth, bSize - depth);
        if (order != 0) {
            return Descending ? order > 0 : order < 0;
        }
        return keys.lineStart(a) < keys.lineStart(b);
    }
};

// Sorts the records by their keys a prefix at a time: the records are
// ordered by the prefixes of their keys' next units, and each run of equal
// prefixes is taken again further on. A key is then read once a round, in
// order, rather than at each of the many comparisons that reach it; small
// runs are sorted by comparing their keys in full.
template <bool Descending, typename Offset>
void sortRecords(std::vector<LineRecord<Offset>>& records, const Keys<Offset>& keys) {
    using Record = LineRecord<Offset>;
    struct Run {
        Record* first;
        Record* last;
        std::size_t depth;
    };
    std::vector<Run> runs{{records.data(), records.data() + records.size(), 0}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        if (run.last - run.first <= kSmallRun) {
            std::sort(run.first, run.last, RecordOrder<Descending, Offset>{keys, run.depth});
            continue;
        }
        std::size_t whole = 0;
        bool allEqual = true;
        for (Record* record = run.first; record != run.last; ++record) {
            record->prefix =
                packedPrefix(keys.units(*record), Keys<Offset>::length(*record), run.depth, whole);
            allEqual = allEqual && record->prefix == run.first->prefix;
        }
        // Many copies of one long line share every prefix: nothing to order
        // until their keys differ or end.
        if (!allEqual) {
            std::sort(run.first, run.last, [](const Record& a, const Record& b) {
                return Descending ? a.prefix > b.prefix : a.prefix < b.prefix;
            });
        }
        for (Record* start = run.first; start != run.last;) {
            Record* end = start + 1;
            while (end != run.last && end->prefix == start->prefix) {
                ++end;
            }
            if (end - start > 1) {
                if (start->prefix == 0) {
                    // Only keys that ended have no units left: they are
                    // equal, and keep their input order.
                    std::sort(start, end, [&keys](const Record& a, const Record& b) {
                        return keys.lineStart(a) < keys.lineStart(b);
                    });
                } else {
                    // Equal prefixes hold the same whole units, at least one.
                    packedPrefix(keys.units(*start), Keys<Offset>::length(*start), run.depth, whole);
                    runs.push_back({start, end, run.depth + whole});
                }
            }
            start = end;
        }
    }
}

template <typename Offset>
QString sortLinesBy(QStringView text, bool foldCase, bool descending) {
    using Record = LineRecord<Offset>;
    std::vector<Record> records;
    const std::size_t expected = std::size_t(text.size() / 40 + 1);
    records.reserve(expected);
    platform::adviseHugePages(records.data(), expected * sizeof(Record));
    Keys<Offset> keys(text, foldCase);
    platform::forEachLine(text, [&](QStringView line) { records.push_back(keys.add(line)); });
    if (descending) {
        sortRecords<true>(records, keys);
    } else {
        sortRecords<false>(records, keys);
    }
    // The store is given back before the result, as long as the text, is made.
    keys.resolveLines(records);
    QString result = platform::uninitializedText(text.size());
    const char16_t* const units = text.utf16();
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            *out++ = u'\n';
        }
        out = std::copy_n(units + records[i].key, records[i].size, out);
    }
    return result;
}

}  // namespace

QString sortLinesByKey(QStringView text, bool foldCase, bool descending) {
    // The store holds a key and two offsets for some lines; keys are at most
    // a few times their lines, so this bound keeps all of it within 31 bits.
    constexpr qsizetype kLongestFor32Bits = qsizetype(1) << 27;
    return text.size() < kLongestFor32Bits ? sortLinesBy<std::uint32_t>(text, foldCase, descending)
                                           : sortLinesBy<std::uint64_t>(text, foldCase, descending);
}

QString sortLinesByKeyWithWideRecords(QStringView text, bool foldCase, bool descending) {
    return sortLinesBy<std::uint64_t>(text, foldCase, descending);
}

}  // namespace scrivloom
