#pragma once

#include <QFont>
#include <QPlainTextDocumentLayout>
#include <QTextOption>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QTextLayout;

namespace scrivloom {

struct PlainLayoutFields;

// The note's layout: the plain-text layout (lines laid out only as they are
// needed, so a long note opens fast) with every line as tall as
// lineHeightMultiple times the height of the document's font. A line taller
// than that (a fallback font for some character) keeps its own height. The
// extra space goes 60% above the text and 40% below it; a line too tall for
// that gives up the space below, then the space above, so that every line
// lies inside its own row and rows never overlap. The empty line after a
// final line break is as tall as any other.
//
// An edit that moves the lines below it (it adds or takes away lines, or
// changes the rows of the one it is in) is told by linesMoved from the
// first line it reached, where the base would ask every view to draw the
// whole of itself again: what lies above that line is as it was, and a key
// that adds a line need not cost the view the lines above the caret. An
// edit within one line that keeps its height is told by lineChanged with
// where it began, so that a key costs the view what it changed in the line.
//
// A new width of the view is taken by takeWidth without laying any line out
// again, where the base lays out every line of the note anew in that turn
// (which held the window of a 50 MB note for a quarter of a second and gave
// every line a layout): a line laid out at another width is laid out again
// as it is next measured or drawn, and layOutAtWidth lays out the others in
// turns of the caller's choosing (WidthCatchUp), so that their rows, and
// the scroll range, become those of the whole note at the new width.
class ScrivloomLayoutManager : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit ScrivloomLayoutManager(QTextDocument* document);

    static constexpr qreal kLineHeightMultiple = 1.6;
    qreal lineHeightMultiple = kLineHeightMultiple;
    // Notes of up to this many characters have every line laid out anew at
    // a new width by layOutAtWidth; in a longer one that would take the main
    // thread many seconds (a 50 MB note some twenty), and the lines far from
    // view have their rows estimated instead, from the width of the text
    // laid out so far: each is laid out, and its rows set right, as it is
    // next measured or drawn.
    static constexpr int kLaidOutUpTo = 1 << 20;
    int laidOutUpTo = kLaidOutUpTo;

    // lineHeightMultiple times the height of the document's default font.
    qreal lineHeight() const;

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Takes `width` (the view's) as the width lines are laid out at, without
    // laying any out. False, with nothing done, where the base's own fields
    // could not be reached (another library version than the one built
    // against): the base is then to take the width, laying every line out.
    bool takeWidth(qreal width);
    // The width lines are laid out at now, or nothing where the base's own
    // fields could not be reached.
    std::optional<qreal> width() const;
    // Has `view`, which shows the document of `shown`, show this layout's
    // document instead by `show` (which sets it on the view), at `width`,
    // without the pass over every line the base makes for a document a
    // view takes: it gives every line a layout, empties it and sets its rows
    // to one, which held a 50 MB note's window some 150 ms. A document no
    // view showed yet (one built aside) has every line one row without
    // lines laid out already; one this view showed before (an undo brings
    // it back) keeps the rows it had, and any line laid out at another width
    // or wrapping is laid out again as it is next measured, the rest by
    // layOutAtWidth. Answers false, with `show` not run, where another view
    // showed this layout or the base's fields could not be reached: the
    // caller is then to set the document as it is.
    bool showInPlaceOf(const ScrivloomLayoutManager& shown, QPlainTextEdit& view, qreal width,
                       const std::function<void()>& show);
    // Runs `change` (a change of `view`, which shows this layout's document,
    // such as its wrapping) at `width` without the pass over every line the
    // base makes for it, as showInPlaceOf does. False, with `change` not run,
    // where another view shows the document or the base's fields could not
    // be reached.
    bool keepRowsWhile(QPlainTextEdit& view, qreal width, const std::function<void()>& change);
    // Sets the document's wrapping to `mode` without the pass over every
    // line the document has its layout make for it: a line laid out with the
    // other wrapping is laid out again as it is next measured or drawn, the
    // rest by layOutAtWidth. False, with nothing done, where the base's
    // fields could not be reached.
    bool takeWrapMode(QTextOption::WrapMode mode);
    // Lets go of the lines of `block` if they were laid out at another width
    // than the one in force, so that whoever reads them next (moving the
    // caret up or down a row does, without measuring the block) has them
    // laid out anew. Makes no layout where the block has none.
    void dropLinesAtOtherWidth(const QTextBlock& block) const;
    // Lays out at the width and wrapping in force, from `from` on, each block
    // not laid out at them, until about `characters` characters were laid
    // out, so that its rows are right (or estimates its rows and lets go of
    // its lines, in a note longer than laidOutUpTo, and without wrapping,
    // where each is one row); the view is told of a change of the document's
    // size once, at the end. A block that had no lines laid out (and no
    // highlighting) is left without a layout again, as the view lays it out
    // when it shows it. Answers the block it stopped before (invalid at the
    // end of the document).
    QTextBlock layOutAtWidth(QTextBlock from, int characters);

signals:
    // An edit moved the lines from `block` on: they are to be drawn anew
    // from its top down (in place of update() of the whole document).
    void linesMoved(const QTextBlock& block);
    // An edit from the document position `position` changed the line
    // `block` and left it as tall as it was (in place of updateBlock(), so
    // that only what the edit changed in it is drawn anew: ChangedArea.h).
    void lineChanged(const QTextBlock& block, int position);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // The width each line is laid out at (the width in force less the
    // margins).
    qreal lineWidth() const;
    // Whether the lines of `layout` (which has some) were laid out at the
    // width and wrapping in force.
    bool laidOutAtWidth(const QTextLayout& layout) const;
    // The rows `block` would take at the width in force, from the width per
    // character of the text laid out so far and the space its wrapped rows
    // leave at their ends.
    int estimatedRows(const QTextBlock& block) const;

    // The height of the document's default font. Asked for each block
    // measured (many times for each key, as the view finds its caret and the
    // lines in view), it is worked out again only when that font changes.
    qreal fontHeight() const;

    // The document's block count after the last edit.
    int blocks_ = 1;
    // takeWrapMode sets the document's wrapping: its whole text is told as
    // changed, and nothing in it is.
    bool takingWrapMode_ = false;
    // The base's own fields (width, the widest block, whether it tells of
    // changes of size), or null where they could not be reached.
    PlainLayoutFields* fields_ = nullptr;
    // The text laid out so far in measuredFont_: its characters and their
    // width, and the rows that wrap and the space they leave at their ends,
    // in all.
    mutable QFont measuredFont_;
    mutable qint64 laidOutCharacters_ = 0;
    mutable qreal laidOutWidth_ = 0;
    mutable qint64 wrappedRows_ = 0;
    mutable qreal wrappedSpace_ = 0;
    // The font fontHeight() measured last, and its height (-1: none yet).
    mutable QFont heightFont_;
    mutable qreal fontHeight_ = -1;
};

}  // namespace scrivloom
