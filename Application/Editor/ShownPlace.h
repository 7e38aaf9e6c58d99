#pragma once

#include <QtGlobal>
#include <algorithm>

#include "Application/Editor/ChangedSpan.h"

namespace scrivloom {

// Where a view shows a document: the caret and the selection (offsets in
// the text), the first block in view and how many of its rows are
// scrolled past, and the horizontal scroll.
struct ShownPlace {
    qsizetype anchor = 0;
    qsizetype position = 0;
    int topBlock = 0;
    int topRow = 0;
    int horizontalScroll = 0;
    // Where the text shown ended. A caret or an anchor there stays at the end
    // as more text comes in behind it (the rest of a long note loading), so
    // the next key goes to the end, not to where the first lines ended.
    qsizetype end = 0;
    // `offset` (the anchor or the caret) in the text now shown, which ends
    // at `shownEnd`.
    qsizetype in(qsizetype offset, qsizetype shownEnd) const { return offset == end ? shownEnd : offset; }

    // The same place once `span` of the text is replaced: the caret and the
    // anchor go where an edit of that span leaves a cursor (before it they
    // stay; inside it or after it they go after the new text, with what
    // follows), and the view keeps its rows.
    ShownPlace across(const ChangedSpan& span) const {
        const auto moved = [&span](qsizetype offset) {
            return offset < span.start ? offset : std::max(offset - span.removed, span.start) + span.added;
        };
        ShownPlace place = *this;
        place.anchor = moved(anchor);
        place.position = moved(position);
        place.end = moved(end);
        return place;
    }
};

}  // namespace scrivloom
