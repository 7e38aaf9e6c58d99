#pragma once

#include <QObject>

class QRegion;
class QTextBlock;
class QTextDocument;

namespace scrivloom {

class NoteTextView;

// Draws in the note's view what its layout (ScrivloomLayoutManager) tells
// an edit changed, and only that, with the gutter beside it: the lines an
// edit moved, from the top of the first down, or the area an edit changed
// in one line (ChangedArea.h). A child of the view; main thread only.
class LineRepaints : public QObject {
public:
    explicit LineRepaints(NoteTextView& view);

    // Follows the layout of the document `shown` too. Every document shown
    // has one (the note's, one built aside, a preview's); one shown before
    // is followed still, and its changes while it is put aside are not the
    // view's to draw.
    void follow(QTextDocument* shown);

private:
    void linesMoved(const QTextBlock& block);
    void lineChanged(const QTextBlock& block, int position);
    void repaint(const QRegion& area);

    NoteTextView& view_;
};

}  // namespace scrivloom
