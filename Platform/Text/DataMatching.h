#pragma once

#include <QStringView>
#include <algorithm>
#include <vector>

#include "Platform/Text/DataDetector.h"
#include "Platform/Text/RegularExpression.h"

namespace platform {

// Helpers shared by the detectors of DataDetector.h.

// Sorts `items` by location (the longer first at equal locations) and drops
// every item that overlaps one kept before it. `rangeOf` gives an item's range.
template <typename Item, typename RangeOf>
void keepFirstOfOverlapping(std::vector<Item>& items, RangeOf rangeOf) {
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const TextRange& ra = rangeOf(a);
        const TextRange& rb = rangeOf(b);
        return ra.location != rb.location ? ra.location < rb.location : ra.length > rb.length;
    });
    std::vector<Item> kept;
    kept.reserve(items.size());
    for (auto& item : items) {
        if (!kept.empty() && rangeOf(item).location < rangeOf(kept.back()).end()) {
            continue;
        }
        kept.push_back(std::move(item));
    }
    items = std::move(kept);
}

inline void keepFirstOfOverlapping(std::vector<DataMatch>& matches) {
    keepFirstOfOverlapping(matches, [](const DataMatch& match) -> const TextRange& { return match.range; });
}

// Appends a match of `type` for every match of `pattern` in `text`.
void appendMatches(const RegularExpression& pattern, QStringView text, DataType type,
                   std::vector<DataMatch>& matches);

}  // namespace platform
