#include "Application/Commands/SortCommands.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Application/Commands/Completing.h"
#include "Application/Commands/LineKeySort.h"
#include "Platform/Foundation/HugePages.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"

namespace scrivloom {
namespace {

// Room for `count` elements, laid out on 2 MiB pages when large: the lists
// of a long text's lines are fresh memory of several megabytes.
template <typename T>
void reserveLarge(std::vector<T>& list, std::size_t count) {
    list.reserve(count);
    platform::adviseHugePages(list.data(), count * sizeof(T));
}

// Lines are compared as views into the input text, or into the store when a
// line needs a key of its own. Keys are copied into large blocks that never move, so the
// views stay valid, and many short keys cost no allocation of their own.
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
    static constexpr qsizetype kBlockUnits = qsizetype(1) << 18;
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

// The keys seen so far, for de-duplication: open addressing over a table of
// twice as many slots as there can be keys, each slot holding the key's hash
// and where the key is kept. A key is compared in full only when the hashes
// agree, and the table is allocated once, with no node per key.
class SeenKeys {
public:
    explicit SeenKeys(std::size_t largestCount) {
        std::size_t slotCount = 16;
        while (slotCount < 2 * largestCount) {
            slotCount *= 2;
        }
        reserveLarge(slots_, slotCount);
        slots_.resize(slotCount);
        reserveLarge(keys_, largestCount);
    }

    // True when `key` was not seen before; it is then kept (the view must
    // stay valid while the set lives).
    bool insert(QStringView key) {
        const std::uint64_t hash = hashUnits(key);
        // 0 marks an empty slot, so hashes are never 0.
        const std::uint32_t tag = std::uint32_t(hash >> 32) | 1u;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.tag == 0) {
                slot = {tag, keys_.size()};
                keys_.push_back(key);
                return true;
            }
            if (slot.tag == tag && keys_[slot.key] == key) {
                return false;
            }
        }
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::size_t key = 0;
    };
    std::vector<Slot> slots_;
    std::vector<QStringView> keys_;
};

// strtof reads through the process locale, which the application sets from the
// environment; numbers in lines are always read the C way.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isCBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace

QString sortLines(const QString& text, StringCompareOptions options, bool descending) {
    return sortLinesByKey(text, options == StringCompareOptions::CaseInsensitive, descending);
}

std::optional<float> lineNumericValue(QStringView line) {
    if (line.isEmpty() || isCBlank(line.front())) {
        return std::nullopt;
    }
    std::array<char, 64> shortBuffer{};
    std::string longBuffer;
    char* ascii = shortBuffer.data();
    if (line.size() >= qsizetype(shortBuffer.size())) {
        longBuffer.resize(std::size_t(line.size()) + 1);
        ascii = longBuffer.data();
    }
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t unit = line[i].unicode();
        // Nothing outside ASCII can be part of a C number, and a NUL would end
        // the C string early.
        if (unit == 0 || unit >= 0x80) {
            return std::nullopt;
        }
        ascii[i] = char(unit);
    }
    ascii[line.size()] = '\0';
    char* end = nullptr;
    const float value = strtof_l(ascii, &end, cLocale());
    if (end != ascii + line.size()) {
        return std::nullopt;
    }
    return value;
}

QString sortLinesNumerically(const QString& text, bool descending) {
    // The total order behind both predicates: every line falls into one group
    // (a number, a NaN, anything else) and numbers compare by value within
    // their group. Ascending takes the groups in that order, descending in the
    // reverse order with values falling; -0 equals 0, and lines of one group
    // with equal values keep their input order.
    struct NumberedLine {
        int group = 0;
        float value = 0;
        QStringView line;
    };
    std::vector<QStringView> views = platform::lineViews(text);
    {
        std::vector<NumberedLine> lines;
        reserveLarge(lines, views.size());
        for (const QStringView line : views) {
            const std::optional<float> value = lineNumericValue(line);
            const int group = !value ? 2 : (std::isnan(*value) ? 1 : 0);
            lines.push_back({descending ? 2 - group : group, group == 0 ? *value : 0.0f, line});
        }
        std::stable_sort(lines.begin(), lines.end(),
                         [descending](const NumberedLine& x, const NumberedLine& y) {
                             if (x.group != y.group) {
                                 return x.group < y.group;
                             }
                             return descending ? x.value > y.value : x.value < y.value;
                         });
        std::transform(lines.begin(), lines.end(), views.begin(),
                       [](const NumberedLine& entry) { return entry.line; });
    }
    return platform::joinLineViews(views);
}

QString removingDuplicateLines(const QString& text, DuplicateRule rule) {
    std::vector<QStringView> kept = platform::lineViews(text);
    const platform::CharacterSet& separators = platform::CharacterSet::whitespacesAndNewlines();
    // Kept lines are moved to the front of the same list, so no second list
    // of the size of the text is made.
    std::size_t keptCount = 0;
    {
        KeyStore store;
        SeenKeys seen(kept.size());
        for (std::size_t index = 0; index < kept.size(); ++index) {
            const QStringView line = kept[index];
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
            if (seen.insert(key)) {
                kept[keptCount++] = rule.ignoreWhitespace && !rule.ignoreCase ? compared : line;
            }
        }
    }
    kept.resize(keptCount);
    return platform::joinLineViews(kept);
}

QString ZSortAscending::name() const {
    return QStringLiteral("Sort Ascending");
}

void ZSortAscending::run(Completion completion) {
    willRun();
    complete(completion, sortLines(text, StringCompareOptions::None, false), true);
}

QString ZSortDescending::name() const {
    return QStringLiteral("Sort Descending");
}

void ZSortDescending::run(Completion completion) {
    willRun();
    complete(completion, sortLines(text, StringCompareOptions::None, true), true);
}

QString ZSortAscendingIgnoreCase::name() const {
    return QStringLiteral("Sort Ascending Ignore Case");
}

void ZSortAscendingIgnoreCase::run(Completion completion) {
    willRun();
    complete(completion, sortLines(text, StringCompareOptions::CaseInsensitive, false), true);
}

QString ZSortDescendingIgnoreCase::name() const {
    return QStringLiteral("Sort Descending Ignore Case");
}

void ZSortDescendingIgnoreCase::run(Completion completion) {
    willRun();
    complete(completion, sortLines(text, StringCompareOptions::CaseInsensitive, true), true);
}

QString ZSortAscendingNumerically::name() const {
    return QStringLiteral("Sort Ascending Numerically");
}

void ZSortAscendingNumerically::run(Completion completion) {
    willRun();
    complete(completion, sortLinesNumerically(text, false), true);
}

QString ZSortDescendingNumerically::name() const {
    return QStringLiteral("Sort Descending Numerically");
}

void ZSortDescendingNumerically::run(Completion completion) {
    willRun();
    complete(completion, sortLinesNumerically(text, true), true);
}

QString ZRemoveDuplicates::name() const {
    return QStringLiteral("Remove Duplicates");
}

void ZRemoveDuplicates::run(Completion completion) {
    willRun();
    complete(completion, removingDuplicateLines(text, {}), true);
}

QString ZRemoveDuplicatesIgnoreWhitespace::name() const {
    return QStringLiteral("Remove Duplicates Ignoring Whitespace");
}

void ZRemoveDuplicatesIgnoreWhitespace::run(Completion completion) {
    willRun();
    complete(completion, removingDuplicateLines(text, {.ignoreWhitespace = true}), true);
}

QString ZRemoveDuplicatesIgnoreCase::name() const {
    return QStringLiteral("Remove Duplicates Ignoring Case");
}

void ZRemoveDuplicatesIgnoreCase::run(Completion completion) {
    willRun();
    complete(completion, removingDuplicateLines(text, {.ignoreCase = true}), true);
}

QString ZRemoveDuplicatesIgnoreWhitespaceIgnoreCase::name() const {
    return QStringLiteral("Remove Duplicates Ignoring Whitespace and Case");
}

void ZRemoveDuplicatesIgnoreWhitespaceIgnoreCase::run(Completion completion) {
    willRun();
    complete(completion, removingDuplicateLines(text, {.ignoreWhitespace = true, .ignoreCase = true}), true);
}

}  // namespace scrivloom
