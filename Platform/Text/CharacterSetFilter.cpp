#include "Platform/Text/CharacterSetFilter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/UninitializedText.h"

namespace platform {

namespace {

// A part of a long text filtered on one thread: about 512 KiB of it, small
// enough that the parts of a text of a few megabytes spread evenly over the
// processors.
constexpr std::size_t kPartUnits = std::size_t(1) << 18;

// The most units of a run of ASCII scanned before they are judged.
constexpr qsizetype kRunUnits = 512;
// The units of a block judged at once in vector registers.
constexpr qsizetype kBlockUnits = 16;

// The units at the start of a text whose ASCII tells how much of it a filter
// keeps.
constexpr qsizetype kSampleUnits = 4096;

// The most ranges of kept ASCII units that blocks are judged against at once.
constexpr std::size_t kMostKeptRanges = 8;

// A unit below this is ASCII.
constexpr char16_t kAsciiEnd = 0x80;
// A unit below this (ASCII, Latin-1 and the other Latin letters, spacing
// modifiers) is, unless a joining unit follows it or it is the CR of CR LF,
// a character of its own, judged from a table.
constexpr char16_t kSingleEnd = CharacterEnds::kFirstJoining;

// True when the two units meet at a character boundary that no cluster rule
// looks across: both below the first joining unit, and not CR LF.
bool unitsMeet(char16_t before, char16_t after) {
    return before < CharacterEnds::kFirstJoining && after < CharacterEnds::kFirstJoining &&
           !(before == u'\r' && after == u'\n');
}

// Where each part starts, and the end of the text: a part's first unit is
// the first from an even share on that meets the unit before it, which
// meets the one before it in turn, so the unit before a part is a whole
// character.
std::vector<qsizetype> partBounds(QStringView text, std::size_t parts) {
    const char16_t* const units = text.utf16();
    return partBoundsWhere(text.size(), parts, 2, [units](qsizetype at) {
        return unitsMeet(units[at - 2], units[at - 1]) && unitsMeet(units[at - 1], units[at]);
    });
}

#if defined(__SSE2__)
// All ones in the lanes of the bytes below 0x80 of `bytes` whose bit is set
// in `rows`: the row of a byte's low four bits holds a bit for each value of
// its high four. Byte shuffles came after SSE2, so this is only called once
// the processor is known to have them (shufflesBytes()).
__attribute__((target("ssse3"))) __m128i inNibbleRows(__m128i bytes, __m128i rows) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i columnBits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, char(128), 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i row = _mm_shuffle_epi8(rows, _mm_and_si128(bytes, nibble));
    const __m128i column = _mm_shuffle_epi8(columnBits, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_and_si128(row, column), _mm_setzero_si128()),
                         _mm_set1_epi8(char(-1)));
}

bool shufflesBytes() {
    return __builtin_cpu_supports("ssse3") != 0;
}
#else
bool shufflesBytes() {
    return false;
}
#endif

// How a filter decides on a character from whether it and the character
// before it are members (of a set, by a test the caller chooses).
enum class Rule {
    // Keep the members (or, with keepMembers false, the others).
    KeepMembers,
    RemoveMembers,
    // Keep all but a member that follows a member.
    KeepFirstOfRuns,
};

// A filter over the characters of a text: `Member` answers for a whole
// character (a view of its units).
template <typename Member>
class CharacterFilter {
public:
    CharacterFilter(Member member, Rule rule)
        : member_(std::move(member)), runs_(rule == Rule::KeepFirstOfRuns) {
        for (char16_t unit = 0; unit < kSingleEnd; ++unit) {
            memberUnit_[unit] = member_(QStringView(&unit, 1));
        }
        for (const bool previous : {false, true}) {
            for (const bool current : {false, true}) {
                keep_[index(previous, current)] = rule == Rule::KeepMembers     ? current
                                                  : rule == Rule::RemoveMembers ? !current
                                                                                : !(previous && current);
            }
        }
        for (char16_t unit = 0; unit < kSingleEnd; ++unit) {
            keptUnit_[unit] = std::uint8_t(keep_[index(false, memberUnit_[unit])]);
        }
        for (char16_t unit = 0; unit < kAsciiEnd; ++unit) {
            // The kept ASCII units as ranges, for judging blocks in vector
            // registers; none when there are too many to gain.
            if (keptUnit_[unit] && (unit == 0 || !keptUnit_[unit - 1])) {
                keptRanges_.push_back({unit, unit});
            }
            if (keptUnit_[unit]) {
                keptRanges_.back().last = unit;
            }
        }
        if (keptRanges_.size() > kMostKeptRanges) {
            // Scattered kept units (all but punctuation) are looked up in a
            // table of bits instead, where the processor can.
            keptRanges_.clear();
            judgeBlocks_ = byNibbles_ = shufflesBytes();
            for (char16_t unit = 0; unit < kAsciiEnd; ++unit) {
                nibbleRows_[unit & 0x0F] |= std::uint8_t(keptUnit_[unit] << (unit >> 4));
            }
        }
        // Blocks may hold the single units above ASCII too when the filter
        // judges them all alike (none of them a member of an ASCII set, or
        // of the digits): packed into bytes they all come out from 0x80 up,
        // kept as one more range when they are kept.
        const bool highKept = keptUnit_[kAsciiEnd];
        const bool alike = std::all_of(keptUnit_.begin() + kAsciiEnd, keptUnit_.end(),
                                       [&](std::uint8_t kept) { return bool(kept) == highKept; });
        if (judgeBlocks_ && alike && (!highKept || byNibbles_ || keptRanges_.size() < kMostKeptRanges)) {
            blockUnitsEnd_ = kSingleEnd;
            if (highKept) {
                keptRanges_.push_back({0x80, 0xFF});
            }
        }
    }

    // The units of the kept characters of `part` (which starts and ends at
    // character boundaries, after a character that is a member when
    // `previous`): counted when `out` is null, else written to `out`, which
    // has room for exactly `count` of them (counted before).
    qsizetype filter(QStringView part, bool previous, char16_t* out, qsizetype count) const {
        const char16_t* const units = part.utf16();
        const qsizetype size = part.size();
        CharacterEnds ends(part);
        qsizetype kept = 0;
        qsizetype i = 0;
        qsizetype last = previous;
        // Blocks of units that each stand alone are judged as they are read;
        // where a block is not, the run that follows is scanned and judged a
        // unit at a time, a block's length of it for a rule that judges
        // blocks, else a few hundred units, while they are still in the cache
        // from being scanned.
        const qsizetype stretch = runs_ || !judgeBlocks_ ? kRunUnits : kBlockUnits;
        while (i < size && (out == nullptr || kept < count)) {
            judgeBlocks(units, i, size, kept, out, count);
            if (i == size || (out != nullptr && kept == count)) {
                break;
            }
            const qsizetype limit = std::min(size, i + stretch);
            const qsizetype blockEnd = singlesEnd(units, i, limit, size);
            if (runs_) {
                judgeSingles<true>(units, i, blockEnd, last, kept, out, count);
            } else {
                judgeSingles<false>(units, i, blockEnd, last, kept, out, count);
            }
            if (i == blockEnd && blockEnd < limit) {
                const qsizetype end = ends.after(i);
                const QStringView character = part.sliced(i, end - i);
                const qsizetype current = member_(character);
                if (keep_[index(last, current)]) {
                    if (out != nullptr) {
                        std::copy(character.utf16(), character.utf16() + character.size(), out + kept);
                    }
                    kept += character.size();
                }
                last = current;
                i = end;
            }
        }
        return kept;
    }

    // True when the filter keeps at most one unit in eight of the ASCII
    // units of `sample` (judged alone, as a guess for the whole text).
    bool keepsLittleOf(QStringView sample) const {
        qsizetype ascii = 0;
        qsizetype kept = 0;
        for (const QChar unit : sample) {
            if (unit.unicode() < kAsciiEnd) {
                ++ascii;
                kept += keptUnit_[unit.unicode()];
            }
        }
        return kept * 8 <= ascii;
    }

    // Whether the character of the one unit before `at` is a member.
    bool memberBefore(QStringView text, qsizetype at) const {
        return at > 0 && member_(text.sliced(at - 1, 1));
    }

private:
    // Judges the units of [i, end), which each stand alone, as filter()
    // does; a rule that ignores the character before looks each up once.
    template <bool kRuns>
    void judgeSingles(const char16_t* units, qsizetype& i, qsizetype end, qsizetype& last, qsizetype& kept,
                      char16_t* out, qsizetype count) const {
        const auto keep = [&](char16_t unit) {
            if constexpr (kRuns) {
                const qsizetype current = memberUnit_[unit];
                const qsizetype judged = keep_[index(last, current)];
                last = current;
                return judged;
            } else {
                return qsizetype(keptUnit_[unit]);
            }
        };
        if (out == nullptr) {
            for (; i < end; ++i) {
                kept += keep(units[i]);
            }
            return;
        }
        // Every unit is written and only a kept one is counted, so the last
        // write must stay inside the room: the loop stops once it is full.
        for (; i < end && kept < count; ++i) {
            const qsizetype judged = keep(units[i]);
            out[kept] = units[i];
            kept += judged;
        }
    }

    // Judges whole blocks of 16 units from `i` on at a time, for a rule that
    // ignores the character before, as long as each is plain (units below
    // blockUnitsEnd_, no CR, no joining unit after it) of the part of `size`
    // units: which are kept is found in vector registers from the kept
    // ranges; a block kept whole is copied whole, one kept not at all is
    // skipped. Stops at the first
    // block that is not, where fewer than 16 units are left or (writing) the
    // room left is under 16.
    void judgeBlocks(const char16_t* units, qsizetype& i, qsizetype size, qsizetype& kept, char16_t* out,
                     qsizetype count) const {
#if defined(__SSE2__)
        if (runs_ || !judgeBlocks_) {
            return;
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i lastUnit = _mm_set1_epi16(short(blockUnitsEnd_ - 1));
        const __m128i carriageReturn = _mm_set1_epi16(short(u'\r'));
        const auto load = [&](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        };
        // True when the block of `low` and `high` at `at` is plain: a unit
        // from blockUnitsEnd_ up survives subtracting the last one below it
        // with saturation.
        const auto plain = [&](qsizetype at, __m128i low, __m128i high) {
            const __m128i below = _mm_cmpeq_epi16(
                _mm_or_si128(_mm_subs_epu16(low, lastUnit), _mm_subs_epu16(high, lastUnit)), zero);
            const __m128i returns =
                _mm_or_si128(_mm_cmpeq_epi16(low, carriageReturn), _mm_cmpeq_epi16(high, carriageReturn));
            return _mm_movemask_epi8(_mm_andnot_si128(returns, below)) == 0xFFFF &&
                   (at + 16 == size || units[at + 16] < CharacterEnds::kFirstJoining);
        };
        // A byte lies in a range when subtracting its first (wrapping)
        // leaves at most its span.
        __m128i firsts[kMostKeptRanges];
        __m128i spans[kMostKeptRanges];
        const std::size_t ranges = keptRanges_.size();
        for (std::size_t r = 0; r < ranges; ++r) {
            firsts[r] = _mm_set1_epi8(char(keptRanges_[r].first));
            spans[r] = _mm_set1_epi8(char(keptRanges_[r].last - keptRanges_[r].first));
        }
        const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbleRows_.data()));
        // Units from 0x100 up (below blockUnitsEnd_) pack into 0xFF.
        const auto keptBytes = [&](__m128i low, __m128i high) {
            const __m128i bytes = _mm_packus_epi16(low, high);
            __m128i inRanges = byNibbles_ ? inNibbleRows(bytes, rows) : zero;
            for (std::size_t r = 0; r < ranges; ++r) {
                inRanges = _mm_or_si128(
                    inRanges, _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, firsts[r]), spans[r]), zero));
            }
            return inRanges;
        };
        if (out == nullptr) {
            // Counted in byte lanes (a kept byte is -1, so subtracting adds
            // one), summed up before any lane can overflow.
            for (bool going = true; going;) {
                __m128i lanes = zero;
                for (int blocks = 0; blocks < 255; ++blocks, i += 16) {
                    if (i + 16 > size) {
                        going = false;
                        break;
                    }
                    const __m128i low = load(i);
                    const __m128i high = load(i + 8);
                    if (!plain(i, low, high)) {
                        going = false;
                        break;
                    }
                    lanes = _mm_sub_epi8(lanes, keptBytes(low, high));
                }
                const __m128i sums = _mm_sad_epu8(lanes, zero);
                kept += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
            }
            return;
        }
        for (; i + 16 <= size && kept + 16 <= count; i += 16) {
            const __m128i low = load(i);
            const __m128i high = load(i + 8);
            if (!plain(i, low, high)) {
                return;
            }
            const unsigned mask = unsigned(_mm_movemask_epi8(keptBytes(low, high)));
            if (mask == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), low);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept + 8), high);
                kept += 16;
            } else {
                // One step for each kept unit: a filter that keeps little
                // keeps one or two of a block that is not skipped.
                for (unsigned left = mask; left != 0; left &= left - 1) {
                    out[kept++] = units[i + std::countr_zero(left)];
                }
            }
        }
#else
        (void)units, (void)i, (void)size, (void)kept, (void)out, (void)count;
#endif
    }

    static std::size_t index(qsizetype previous, qsizetype current) {
        return std::size_t(previous * 2 + current);
    }

    // The end of the run from `at` up to `limit` of units below kSingleEnd
    // other than CR that are each a character of their own (no joining unit
    // after them in the part of `size` units).
    static qsizetype singlesEnd(const char16_t* units, qsizetype at, qsizetype limit, qsizetype size) {
        qsizetype end = at;
#if defined(__SSE2__)
        const __m128i lastSingle = _mm_set1_epi16(short(kSingleEnd - 1));
        const __m128i carriageReturn = _mm_set1_epi16(short(u'\r'));
        const __m128i zero = _mm_setzero_si128();
        while (end + 8 < size && end + 8 <= limit) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + end));
            const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi16(block, carriageReturn),
                                                   _mm_cmpeq_epi16(_mm_subs_epu16(block, lastSingle), zero));
            if (_mm_movemask_epi8(plain) != 0xFFFF || units[end + 8] >= CharacterEnds::kFirstJoining) {
                break;
            }
            end += 8;
        }
#endif
        while (end < limit && units[end] < kSingleEnd && units[end] != u'\r' &&
               (end + 1 == size || units[end + 1] < CharacterEnds::kFirstJoining)) {
            ++end;
        }
        return end;
    }

    const Member member_;
    const bool runs_;
    std::array<std::uint8_t, kSingleEnd> memberUnit_{};
    std::array<qsizetype, 4> keep_{};
    // Whether a unit that stands alone is kept, for the rules that ignore the
    // character before it.
    std::array<std::uint8_t, kSingleEnd> keptUnit_{};
    struct KeptRange {
        char16_t first;
        char16_t last;
    };
    std::vector<KeptRange> keptRanges_;
    bool judgeBlocks_ = true;
    // Whether blocks are judged by nibbleRows_ (the kept ASCII units, a bit
    // for each high four bits in the row of the low four) besides any ranges.
    bool byNibbles_ = false;
    std::array<std::uint8_t, 16> nibbleRows_{};
    // The units that blocks may hold: ASCII, or every unit that stands alone
    // when the filter judges those above ASCII alike.
    char16_t blockUnitsEnd_ = kAsciiEnd;
};

// The characters of `text` that `filter` keeps, filtered in parts on several
// threads. A result that keeps little of the text (as its ASCII sample
// tells) is written in one pass, each part from the place of its own first
// unit (it never outgrows its part), and the parts are then moved down: far
// less to move than a second reading of the text. Any other is counted first
// and then written into a result made at its exact length, so nothing moves.
template <typename Member>
QString filtered(QStringView text, const CharacterFilter<Member>& filter, std::size_t parts) {
    const std::vector<qsizetype> bounds = partBounds(text, parts);
    const std::size_t count = bounds.size() - 1;
    const auto part = [&](std::size_t i) { return text.sliced(bounds[i], bounds[i + 1] - bounds[i]); };
    const auto previous = [&](std::size_t i) { return filter.memberBefore(text, bounds[i]); };
    if (filter.keepsLittleOf(text.first(std::min(text.size(), kSampleUnits)))) {
        // On small pages, so that only the few pages written take memory.
        QString result(text.size(), Qt::Uninitialized);
        char16_t* const out = reinterpret_cast<char16_t*>(result.data());
        std::vector<qsizetype> written(count, 0);
        Dispatch::concurrentPerform(count, [&](std::size_t i) {
            written[i] = filter.filter(part(i), previous(i), out + bounds[i], bounds[i + 1] - bounds[i]);
        });
        qsizetype used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::memmove(out + used, out + bounds[i], std::size_t(written[i]) * sizeof(char16_t));
            used += written[i];
        }
        result.truncate(used);
        return result;
    }
    std::vector<qsizetype> starts(count + 1, 0);
    Dispatch::concurrentPerform(
        count, [&](std::size_t i) { starts[i + 1] = filter.filter(part(i), previous(i), nullptr, 0); });
    for (std::size_t i = 0; i < count; ++i) {
        starts[i + 1] += starts[i];
    }
    QString result = uninitializedText(starts.back());
    char16_t* const out = reinterpret_cast<char16_t*>(result.data());
    Dispatch::concurrentPerform(count, [&](std::size_t i) {
        filter.filter(part(i), previous(i), out + starts[i], starts[i + 1] - starts[i]);
    });
    return result;
}

// Every scalar of the character in `set`.
auto allScalarsIn(const CharacterSet& set) {
    return [&set](QStringView character) { return set.containsAll(character); };
}

}  // namespace

QString filteredBySet(QStringView text, const CharacterSet& set, bool keepMembers) {
    return filteredBySet(text, set, keepMembers,
                         Dispatch::concurrentParts(std::size_t(text.size()), kPartUnits));
}

QString filteredBySet(QStringView text, const CharacterSet& set, bool keepMembers, std::size_t parts) {
    return filtered(text,
                    CharacterFilter(allScalarsIn(set), keepMembers ? Rule::KeepMembers : Rule::RemoveMembers),
                    parts);
}

QString keepingFirstOfRuns(QStringView text, const CharacterSet& set) {
    return keepingFirstOfRuns(text, set, Dispatch::concurrentParts(std::size_t(text.size()), kPartUnits));
}

QString keepingFirstOfRuns(QStringView text, const CharacterSet& set, std::size_t parts) {
    const auto firstScalarIn = [&set](QStringView character) {
        return set.contains(character.size() == 1 ? char32_t(character.front().unicode())
                                                  : firstScalar(character));
    };
    return filtered(text, CharacterFilter(firstScalarIn, Rule::KeepFirstOfRuns), parts);
}

}  // namespace platform
