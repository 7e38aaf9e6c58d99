#include "Application/Transforms/DuplicateLines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Foundation/HugePages.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"

namespace scrivloom {
namespace {

// What a line is compared by: the line itself where that is its key, or the
// key made from it. Keys are made again whenever two hashes agree rather
// than kept for every line: only duplicates and rare collisions need them,
// while keeping them would hold a second copy of much of a long text.
class LineKey {
public:
    LineKey(QStringView compared, DuplicateRule rule) : view_(compared) {
        if (rule.ignoreCase) {
            made_ = platform::lowercased(compared, "");
        }
        if (std::optional<QString> form = platform::canonicalFormIfDifferent(view())) {
            made_ = std::move(*form);
        }
    }

    QStringView view() const { return made_ ? QStringView(*made_) : view_; }

private:
    QStringView view_;
    std::optional<QString> made_;
};

// A hash of the key's units, eight bytes a step with a multiplication and a
// rotation each and a final mix of the whole: several times quicker than a
// general-purpose string hash over the lines of a long text, and a key is
// compared in full whenever two hashes agree.
std::uint64_t hashUnits(QStringView key) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.utf16());
    std::size_t size = std::size_t(key.size()) * sizeof(char16_t);
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ size;
    for (; size >= 8; size -= 8, bytes += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        hash = std::rotl(hash ^ (word * 0xBF58476D1CE4E5B9u), 27) * 0x94D049BB133111EBu;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, bytes, size);
    hash = std::rotl(hash ^ (rest * 0xBF58476D1CE4E5B9u), 27) * 0x94D049BB133111EBu;
    hash ^= hash >> 31;
    hash *= 0xD6E8FEB86659FD93u;
    return hash ^ (hash >> 32);
}

// A line as de-duplication sees it: what is kept of it when it is the first
// of its group, and the hash of the key its group is found by.
struct KeyedLine {
    QStringView kept;
    std::uint64_t hash;
};

// The part of a line that is compared: the line without the whitespace and
// newlines at its ends when they are ignored. Trimming only shortens the line
// at its ends, and whitespace and newlines are scalars of the basic plane, so
// the trimmed line is a view into the text too; a line trimmed once is its
// own compared part.
QStringView comparedPart(QStringView line, DuplicateRule rule) {
    if (!rule.ignoreWhitespace) {
        return line;
    }
    const platform::CharacterSet& separators = platform::CharacterSet::whitespacesAndNewlines();
    const qsizetype trimmedSize = platform::trimmingWhitespaceAndNewlines(line).size();
    qsizetype leading = 0;
    while (leading < line.size() && trimmedSize < line.size() &&
           separators.contains(line[leading].unicode())) {
        ++leading;
    }
    return line.sliced(leading, trimmedSize);
}

// Whether the kept parts of two lines have one key. A key is made from the
// kept part alone, so lines kept alike, the usual duplicates, need no keys.
bool sameKey(QStringView kept, QStringView otherKept, DuplicateRule rule) {
    return kept == otherKept || LineKey(comparedPart(kept, rule), rule).view() ==
                                    LineKey(comparedPart(otherKept, rule), rule).view();
}

// The keys seen so far, for de-duplication: open addressing over a table of
// twice as many slots as there can be keys, each slot holding the key's hash
// and the line it is the key of. A key is compared in full only when the
// hashes agree, and the table is allocated once, with no node per key.
// The table is allocated where the set is made and emptied by open(), so
// that a set made on the calling thread and filled on a pool thread has its
// memory given back to the calling thread's heap, where the result is made,
// while the pool thread still writes its pages first.
class SeenKeys {
public:
    SeenKeys(std::size_t largestCount, DuplicateRule rule) : rule_(rule) {
        while (slotCount_ < 2 * largestCount) {
            slotCount_ *= 2;
        }
        platform::reserveOnHugePages(slots_, slotCount_);
    }

    // Empties every slot; called once, before the first insert.
    void open() { slots_.resize(slotCount_); }

    // True when the key of `line` was not seen before; the line is then
    // kept (and must stay where it is while the set lives).
    bool insert(const KeyedLine& line) {
        // 0 marks an empty slot, so hashes are never 0.
        const std::uint32_t tag = std::uint32_t(line.hash >> 32) | 1u;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = line.hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.tag == 0) {
                slot = {tag, &line};
                return true;
            }
            if (slot.tag == tag && slot.line->hash == line.hash &&
                sameKey(slot.line->kept, line.kept, rule_)) {
                return false;
            }
        }
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        const KeyedLine* line = nullptr;
    };
    std::size_t slotCount_ = 16;
    std::vector<Slot> slots_;
    DuplicateRule rule_;
};

KeyedLine keyedLine(QStringView line, DuplicateRule rule) {
    const QStringView compared = comparedPart(line, rule);
    return {rule.ignoreWhitespace && !rule.ignoreCase ? compared : line,
            hashUnits(LineKey(compared, rule).view())};
}

// Which set of keys a hash belongs to, out of `sets`: taken from its top
// bits, so that the low bits, which place a key among a set's slots, stay
// spread evenly within each set.
std::size_t keySet(std::uint64_t hash, std::size_t sets) {
    return std::size_t((hash >> 40) % sets);
}

// A long text is de-duplicated in parts of at least this many units.
constexpr std::size_t kPartUnits = std::size_t(1) << 18;

}  // namespace

QString removingDuplicateLines(const QString& text, DuplicateRule rule) {
    return removingDuplicateLinesInParts(
        text, rule, platform::Dispatch::idleConcurrentParts(std::size_t(text.size()), kPartUnits));
}

QString removingDuplicateLinesInParts(QStringView text, DuplicateRule rule, std::size_t partCount) {
    // The parts of the text are keyed on several threads; then the keys are
    // split by their hashes into as many sets as there are parts, each set
    // looked through on its own thread in input order, so that the first line
    // of each group is the one it marks. Marks go to a bit list of each set,
    // where no two threads write to one word.
    const std::vector<QStringView> textParts = platform::lineParts(text, partCount);
    const std::size_t parts = textParts.size();
    std::vector<std::vector<KeyedLine>> keyed = platform::listsForLinesOf<KeyedLine>(textParts);
    std::vector<std::size_t> setSizes(parts * parts, 0);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        std::vector<std::size_t> sizes(parts, 0);
        platform::Dispatch::fillApart(keyed[i], [&](std::vector<KeyedLine>& lines) {
            platform::forEachLine(textParts[i], [&](QStringView line) {
                lines.push_back(keyedLine(line, rule));
                ++sizes[keySet(lines.back().hash, parts)];
            });
        });
        std::copy(sizes.begin(), sizes.end(), setSizes.begin() + std::ptrdiff_t(i * parts));
    });
    // Where each part's lines start in the order of the whole text.
    std::vector<std::size_t> firsts(parts + 1, 0);
    for (std::size_t i = 0; i < parts; ++i) {
        firsts[i + 1] = firsts[i] + keyed[i].size();
    }
    const std::size_t words = (firsts[parts] + 63) / 64;
    std::vector<std::vector<std::uint64_t>> firstOfGroup(parts);
    std::vector<SeenKeys> seenSets;
    seenSets.reserve(parts);
    for (std::size_t set = 0; set < parts; ++set) {
        std::size_t size = 0;
        for (std::size_t i = 0; i < parts; ++i) {
            size += setSizes[i * parts + set];
        }
        seenSets.emplace_back(size, rule);
        firstOfGroup[set].reserve(words);
    }
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t set) {
        SeenKeys& seen = seenSets[set];
        seen.open();
        std::vector<std::uint64_t>& marks = firstOfGroup[set];
        marks.assign(words, 0);
        for (std::size_t i = 0; i < parts; ++i) {
            for (std::size_t k = 0; k < keyed[i].size(); ++k) {
                const KeyedLine& line = keyed[i][k];
                if (keySet(line.hash, parts) == set && seen.insert(line)) {
                    const std::size_t index = firsts[i] + k;
                    marks[index / 64] |= std::uint64_t(1) << (index % 64);
                }
            }
        }
    });
    seenSets = std::vector<SeenKeys>();
    const auto isFirst = [&](std::size_t i, std::size_t k) {
        const std::size_t index = firsts[i] + k;
        const std::vector<std::uint64_t>& marks = firstOfGroup[keySet(keyed[i][k].hash, parts)];
        return (marks[index / 64] >> (index % 64) & 1) != 0;
    };
    // The kept lines, each part's at its place of one list.
    std::vector<std::size_t> keptStarts(parts + 1, 0);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        std::size_t count = 0;
        for (std::size_t k = 0; k < keyed[i].size(); ++k) {
            count += isFirst(i, k) ? 1 : 0;
        }
        keptStarts[i + 1] = count;
    });
    std::partial_sum(keptStarts.begin(), keptStarts.end(), keptStarts.begin());
    // Only where the kept lines are outlives the keys, which are given back
    // before the result is made.
    struct KeptLine {
        const QChar* start;
        qsizetype size;
    };
    const auto kept = std::make_unique_for_overwrite<KeptLine[]>(keptStarts[parts]);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        KeptLine* to = kept.get() + keptStarts[i];
        for (std::size_t k = 0; k < keyed[i].size(); ++k) {
            if (isFirst(i, k)) {
                *to++ = {keyed[i][k].kept.data(), keyed[i][k].kept.size()};
            }
        }
    });
    keyed = std::vector<std::vector<KeyedLine>>();
    firstOfGroup = std::vector<std::vector<std::uint64_t>>();
    return platform::joinLineViews(
        keptStarts[parts], [&kept](std::size_t i) { return QStringView(kept[i].start, kept[i].size); });
}

}  // namespace scrivloom
