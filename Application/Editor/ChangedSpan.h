#pragma once

#include <QStringView>

namespace scrivloom {

// Where two texts differ: both agree on their first `start` UTF-16 units and
// on their last units after the span, so that turning `before` into `after`
// takes replacing `removed` units of `before` from `start` with the `added`
// units of `after` from `start`. The span is as short as it can be, except
// that it never cuts a surrogate pair or a "\r\n" in either text, so its ends
// are places in both texts' characters and lines. Equal texts: an empty span
// at their end.
struct ChangedSpan {
    qsizetype start = 0;
    qsizetype removed = 0;
    qsizetype added = 0;

    friend bool operator==(const ChangedSpan&, const ChangedSpan&) = default;
};

// The span of `before` and `after` where they differ. Linear in the shorter
// text; any thread.
ChangedSpan changedSpan(QStringView before, QStringView after);

}  // namespace scrivloom
