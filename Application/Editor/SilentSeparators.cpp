/*
 * Holds the document positions of the silent separators in one ascending vector, filled by a scan
 * of the whole document at construction and kept up to date from each contentsChange. A change
 * shifts the positions after it by its net length, drops those it touched, and scans its span
 * again, or only the span's two ends when expectPlainInsertion announced it. Conversions both ways
 * are binary searches over that vector.
 */
#include "Application/Editor/SilentSeparators.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace scrivloom {

SilentSeparators::SilentSeparators(QTextDocument* document, std::function<bool(const QTextBlock&)> isSilent)
    : document_(document), isSilent_(std::move(isSilent)) {
    connect(document, &QTextDocument::contentsChange, this, &SilentSeparators::contentsChanged);
    connect(document, &QObject::destroyed, this, [this] {
        document_ = nullptr;
        positions_.clear();
    });
    // The only scan of the whole document; every later change scans again only what it touched.
    scan(0, document->characterCount() - 1);
}

qsizetype SilentSeparators::offsetOf(int position) const {
    const auto before = std::lower_bound(positions_.begin(), positions_.end(), position);
    // Subtracts the separators strictly below `position`: with separators at 5 and 9, position 9
    // and position 10 both give offset 8.
    return position - (before - positions_.begin());
}

int SilentSeparators::positionOf(qsizetype offset) const {
    // The separator at index i lies at offset positions_[i] - i, which never
    // falls as i grows: the separators before the offset are those below it.
    std::size_t low = 0;
    std::size_t high = positions_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (positions_[middle] - qsizetype(middle) < offset) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // `low` counts the separators whose offset is below `offset`: with separators at 5 and 9
    // (offsets 5 and 8), offset 8 gives low 1 and position 9, the first that maps to 8.
    return int(offset + qsizetype(low));
}

void SilentSeparators::expectPlainInsertion(int position, int length) {
    plain_ = std::make_pair(position, length);
}

void SilentSeparators::contentsChanged(int position, int removed, int added) {
    // Taken and cleared first, so an expectation applies to the next change alone, even one that
    // finds the document gone.
    const std::optional<std::pair<int, int>> plain = std::exchange(plain_, std::nullopt);
    if (document_ == nullptr) {
        return;
    }
    // A block whose format changed has its separator just before the change.
    const int from = std::max(0, position - 1);
    const auto first = std::lower_bound(positions_.begin(), positions_.end(), from);
    // Separators from `from` to the end of the removed text are dropped; those after it are
    // shifted, which leaves nothing held between `from` and the end of the added text for the
    // scans to duplicate.
    const auto last = std::upper_bound(first, positions_.end(), position + removed);
    if (added != removed) {
        for (auto it = last; it != positions_.end(); ++it) {
            *it += added - removed;
        }
    }
    positions_.erase(first, last);
    // The inserted separators each stand for a line break, so only the separator before the change
    // and the one just after the new text can be silent.
    if (plain == std::make_pair(position, added) && added > 0) {
        scan(from, position);
        scan(position + added, position + added);
    } else {
        scan(from, position + added);
    }
}

void SilentSeparators::scan(int from, int to) {
    std::vector<int> found;
    for (QTextBlock block = document_->findBlock(from); block.isValid() && block.position() - 1 <= to;
         block = block.next()) {
        // block.position() - 1 is the separator before the block (-1 for the first block), so one
        // before `from` is skipped.
        if (block.position() - 1 >= from && isSilent_(block)) {
            found.push_back(block.position() - 1);
        }
    }
    if (!found.empty()) {
        // `found` is ascending and lies where nothing is held, so inserting it whole at one place
        // keeps positions_ sorted.
        const auto at = std::lower_bound(positions_.begin(), positions_.end(), found.front());
        positions_.insert(at, found.begin(), found.end());
    }
}

}  // namespace scrivloom
