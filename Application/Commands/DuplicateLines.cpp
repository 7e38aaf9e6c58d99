#include "Application/Commands/DuplicateLines.h"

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

// Lines are compared as views into the input text, or into the store when a
// line needs a key of its own. Keys are copied into blocks that never move,
// so the views stay valid, and many short keys cost no allocation of their
// own; each part of a long text has a store, so blocks are kept small.
class KeyStore {
public:
    QStringView keep(QStringView text) {
        if (blocks_.empty() || used_ + text.size() > blockSize_) {
            blockSize_ = std::max(kBlockUnits, text.size());
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(std::size_t(blockSize_)));
            used_ = 0;
        }
        char16_t* const start = blocks_.back().get() + used_;
        std::copy(text.utf16(), text.utf16() + text.size(), start);
        used_ += text.size();
        return QStringView(start, text.size());
    }

private:
    static constexpr qsizetype kBlockUnits = qsizetype(1) << 15;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    qsizetype blockSize_ = 0;
    qsizetype used_ = 0;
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
// of its group, the key its group is found by, and the key's hash.
struct KeyedLine {
    QStringView kept;
    QStringView key;
    std::uint64_t hash;
};

// The keys seen so far, for de-duplication: open addressing over a table of
// twice as many slots as there can be keys, each slot holding the key's hash
// and the line it is the key of. A key is compared in full only when the
// hashes agree, and the table is allocated once, with no node per key.
class SeenKeys {
public:
    explicit SeenKeys(std::size_t largestCount) {
        std::size_t slotCount = 16;
        while (slotCount < 2 * largestCount) {
            slotCount *= 2;
        }
        platform::reserveOnHugePages(slots_, slotCount);
        slots_.resize(slotCount);
    }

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
            if (slot.tag == tag && slot.line->key == line.key) {
                return false;
            }
        }
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        const KeyedLine* line = nullptr;
    };
    std::vector<Slot> slots_;
};

// The lines of one part of the text, keyed; keys that are not views into the
// text are in the part's store.
struct KeyedPart {
    KeyStore store;
    std::vector<KeyedLine> lines;
};

KeyedLine keyedLine(QStringView line, DuplicateRule rule, KeyStore& store) {
    const platform::CharacterSet& separators = platform::CharacterSet::whitespacesAndNewlines();
    QStringView compared = line;
    if (rule.ignoreWhitespace) {
        // Trimming only shortens the line at its ends, and whitespace
        // and newlines are scalars of the basic plane, so the trimmed
        // line is a view into the text too.
        const qsizetype trimmedSize = platform::trimmingWhitespaceAndNewlines(line).size();
        qsizetype leading = 0;
        while (leading < line.size() && trimmedSize < line.size() &&
               separators.contains(line[leading].unicode())) {
            ++leading;
        }
        compared = line.sliced(leading, trimmedSize);
    }
    QStringView key = compared;
    if (rule.ignoreCase) {
        key = store.keep(platform::lowercased(compared, ""));
    }
    if (std::optional<QString> form = platform::canonicalFormIfDifferent(key)) {
        key = store.keep(*form);
    }
    return {rule.ignoreWhitespace && !rule.ignoreCase ? compared : line, key, hashUnits(key)};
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
    std::vector<KeyedPart> keyed(parts);
    std::vector<std::size_t> setSizes(parts * parts, 0);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        const QStringView part = textParts[i];
        KeyedPart& lines = keyed[i];
        platform::reserveOnHugePages(lines.lines, std::size_t(part.size() / 40 + 1));
        std::vector<std::size_t> sizes(parts, 0);
        platform::forEachLine(part, [&](QStringView line) {
            lines.lines.push_back(keyedLine(line, rule, lines.store));
            ++sizes[keySet(lines.lines.back().hash, parts)];
        });
        std::copy(sizes.begin(), sizes.end(), setSizes.begin() + std::ptrdiff_t(i * parts));
    });
    // Where each part's lines start in the order of the whole text.
    std::vector<std::size_t> firsts(parts + 1, 0);
    for (std::size_t i = 0; i < parts; ++i) {
        firsts[i + 1] = firsts[i] + keyed[i].lines.size();
    }
    const std::size_t words = (firsts[parts] + 63) / 64;
    std::vector<std::vector<std::uint64_t>> firstOfGroup(parts);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t set) {
        std::size_t size = 0;
        for (std::size_t i = 0; i < parts; ++i) {
            size += setSizes[i * parts + set];
        }
        SeenKeys seen(size);
        std::vector<std::uint64_t>& marks = firstOfGroup[set];
        marks.assign(words, 0);
        for (std::size_t i = 0; i < parts; ++i) {
            for (std::size_t k = 0; k < keyed[i].lines.size(); ++k) {
                const KeyedLine& line = keyed[i].lines[k];
                if (keySet(line.hash, parts) == set && seen.insert(line)) {
                    const std::size_t index = firsts[i] + k;
                    marks[index / 64] |= std::uint64_t(1) << (index % 64);
                }
            }
        }
    });
    const auto isFirst = [&](std::size_t i, std::size_t k) {
        const std::size_t index = firsts[i] + k;
        const std::vector<std::uint64_t>& marks = firstOfGroup[keySet(keyed[i].lines[k].hash, parts)];
        return (marks[index / 64] >> (index % 64) & 1) != 0;
    };
    // The kept lines, each part's at its place of one list.
    std::vector<std::size_t> keptStarts(parts + 1, 0);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        std::size_t count = 0;
        for (std::size_t k = 0; k < keyed[i].lines.size(); ++k) {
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
        for (std::size_t k = 0; k < keyed[i].lines.size(); ++k) {
            if (isFirst(i, k)) {
                *to++ = {keyed[i].lines[k].kept.data(), keyed[i].lines[k].kept.size()};
            }
        }
    });
    keyed = std::vector<KeyedPart>();
    firstOfGroup = std::vector<std::vector<std::uint64_t>>();
    return platform::joinLineViews(
        keptStarts[parts], [&kept](std::size_t i) { return QStringView(kept[i].start, kept[i].size); });
}

}  // namespace scrivloom
