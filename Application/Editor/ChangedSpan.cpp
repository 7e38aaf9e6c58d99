#include "Application/Editor/ChangedSpan.h"

#include <algorithm>

namespace scrivloom {
namespace {

// Whether an end of the span at `at` would cut a character or a line break
// of `text` in two.
bool cutsPair(QStringView text, qsizetype at) {
    if (at <= 0 || at >= text.size()) {
        return false;
    }
    return (text[at - 1].isHighSurrogate() && text[at].isLowSurrogate()) ||
           (text[at - 1] == u'\r' && text[at] == u'\n');
}

}  // namespace

ChangedSpan changedSpan(QStringView before, QStringView after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start =
        std::mismatch(before.begin(), before.begin() + shorter, after.begin()).first - before.begin();
    while (cutsPair(before, start) || cutsPair(after, start)) {
        --start;
    }
    // The common end is sought only after the common start, so that the two
    // never overlap when one text repeats around the change ("aa" to "aaa").
    const qsizetype room = shorter - start;
    qsizetype end =
        std::mismatch(before.rbegin(), before.rbegin() + room, after.rbegin()).first - before.rbegin();
    while (end > 0 && (cutsPair(before, before.size() - end) || cutsPair(after, after.size() - end))) {
        --end;
    }
    return {start, before.size() - end - start, after.size() - end - start};
}

}  // namespace scrivloom
