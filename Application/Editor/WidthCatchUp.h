#pragma once

#include <QAbstractSlider>
#include <QObject>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

namespace scrivloom {

// Lays the lines of a long note out at a new width of the view after the
// view has shown the new width, a slice of kSliceCharacters characters per
// turn of the main queue, so that a width change (the window resized, the
// line numbers or the info panel shown or hidden) holds the window only for
// the lines it shows, and once the rest are done every line has its rows at
// the new width (estimated in a long note: ScrivloomLayoutManager::
// layOutAtWidth) and the scroll range is that of the whole note. While the
// person holds the scroll bar the rest waits (kHeldDelay seconds at a time),
// so that its range does not move under their hand; a range that shrinks
// below where the scroll bar stands (rows above the view let go of many at
// once) leaves the view's top line where it was, where the scroll bar would
// otherwise take it to the end of the note. Lines the pass lays out keep no
// layout unless they had one (ScrivloomLayoutManager::layOutAtWidth).
// Owned by the view (a child of it); main thread only.
class WidthCatchUp : public QObject {
public:
    static constexpr int kSliceCharacters = 1 << 13;
    static constexpr double kHeldDelay = 0.1;

    // `scroll` is the view's vertical scroll bar, which outlives this.
    WidthCatchUp(QObject* parent, QAbstractSlider& scroll);

    // The layout of `document` took a new width: lays out at it, from the
    // first line on, in later turns, each line not laid out at it yet. A
    // call before the last ends starts anew (for another width, or another
    // document).
    void start(QTextDocument* document);
    // Whether lines are still to be laid out.
    bool isCatchingUp() const { return document_ != nullptr && !next_.isNull(); }

private:
    void layOutSoon(unsigned long long round, double delay);
    void layOutSlice(unsigned long long round);

    QAbstractSlider* scroll_;
    QPointer<QTextDocument> document_;
    // Where the next slice starts: a cursor, so that edits meanwhile move it
    // with the text.
    QTextCursor next_;
    // Moves on with every start: a slice of an earlier one does nothing.
    unsigned long long round_ = 0;
};

}  // namespace scrivloom
