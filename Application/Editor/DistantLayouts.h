#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QTextDocument>

class QTextBlock;

namespace scrivloom {

// Lets go of the text layouts of the lines far from what the view shows. The
// plain-text layout gives a line a layout wherever it passes and keeps it as
// long as the line lives: the lines drawn or scrolled past, and every line
// of the note each time the view's width changes (the window resized, the
// line numbers or the info panel shown or hidden, wrapping turned on or off)
// or the widest line narrows. A layout costs about 300 bytes before it is
// laid out, so a 50 MB note held some 190 MB of them for lines never shown.
//
// Once the view has rested (drawn again only as it was, as the caret
// blinks) for kRestDelay seconds after showing lines far from where the last
// letting go left it, or after such a pass over every line, each line but those shown and kKeptAround on each
// side loses its layout, and with it the highlighting drawn in it (its block's user data), kSliceBlocks lines
// per turn of the main queue; a line gets both anew when it is next needed, as it is shown again. The caret's
// line keeps its layout too: the caret is drawn from it. Once many were let go their memory is given back to
// the system. Owned by the view (a child of it); main thread only.
class DistantLayouts : public QObject {
public:
    // Lines each side of those shown that keep their layouts.
    static constexpr int kKeptAround = 256;
    static constexpr double kRestDelay = 1.0;
    static constexpr int kSliceBlocks = 1 << 15;
    // Layouts let go in one go from which their memory is given back.
    static constexpr int kGivenBackFrom = 4096;

    explicit DistantLayouts(QObject* parent);

    // The view shows the blocks `first` to `last` (of one document) now, with
    // the caret in `caret`: called each time it is drawn.
    void shown(const QTextBlock& first, const QTextBlock& last, const QTextBlock& caret);

    // Whether `block` holds a text layout now; asking the block for its
    // layout would make one.
    static bool holdsLayout(const QTextBlock& block);
    // Lets go of the text layout of `block` (not of its highlighting, which
    // lives in it: only for a block without any).
    static void letGoOfLayout(const QTextBlock& block);

private:
    // Whether `block` is none of the lines that keep their layouts.
    bool isDistant(const QTextBlock& block) const;
    // Whether `block` is distant and holds a layout.
    bool holdsDistantLayout(const QTextBlock& block) const;
    void letGoSoon();
    // Lets go of the layouts of the distant blocks from block number `from`
    // on, for one slice, and asks for the next.
    void letGoFrom(unsigned long long round, int from);

    // What the view shows: the document, the numbers of the first and the
    // last block shown, and the size its layout gives it (the width its
    // lines are laid out at, and their rows).
    struct View {
        QPointer<QTextDocument> document;
        int first = 0;
        int last = 0;
        QSizeF size;
        bool operator==(const View&) const = default;
    };
    View view_;
    int caret_ = 0;
    // The first block shown when layouts were last let go.
    int firstLetGo_ = 0;
    // Moves on with every request: a slice of an earlier one does nothing.
    unsigned long long round_ = 0;
    // Layouts are to be let go, or are being let go.
    bool due_ = false;
    int letGo_ = 0;
};

}  // namespace scrivloom
