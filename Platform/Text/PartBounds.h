#pragma once

#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"

namespace platform {

// Where each of at most `parts` parts of a text of `size` units starts, and
// the end of the text, for work done a part a thread: a part starts at the
// first place from an even share on where `canStart(at)` holds (a place the
// work can begin at as if it had come from the text's start), and at least
// `leastPart` units after the part before it. A share with no such place
// before the end joins the part before it.
template <typename CanStart>
std::vector<qsizetype> partBoundsWhere(qsizetype size, std::size_t parts, qsizetype leastPart,
                                       const CanStart& canStart) {
    std::vector<qsizetype> bounds{0};
    const qsizetype share = size / qsizetype(std::max<std::size_t>(parts, 1));
    for (std::size_t i = 1; i < parts; ++i) {
        qsizetype bound = std::max(share * qsizetype(i), bounds.back() + leastPart);
        while (bound < size && !canStart(bound)) {
            ++bound;
        }
        if (bound >= size) {
            break;
        }
        bounds.push_back(bound);
    }
    bounds.push_back(size);
    return bounds;
}

// How many parts a text of `size` units is worked on in, a part a thread:
// about 2 MiB of it each, enough work to be worth handing to a thread.
inline std::size_t partsForText(qsizetype size) {
    return Dispatch::concurrentParts(std::size_t(size), std::size_t(1) << 20);
}

// partBoundsWhere for work that takes a text a line at a time: every part
// after the first starts right after a line feed.
inline std::vector<qsizetype> partBoundsAfterLineFeeds(QStringView text, std::size_t parts) {
    return partBoundsWhere(text.size(), parts, 1, [text](qsizetype at) { return text[at - 1] == u'\n'; });
}

}  // namespace platform
