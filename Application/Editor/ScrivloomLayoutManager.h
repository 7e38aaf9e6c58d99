#pragma once

#include <QPlainTextDocumentLayout>

namespace scrivloom {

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
class ScrivloomLayoutManager : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit ScrivloomLayoutManager(QTextDocument* document);

    static constexpr qreal kLineHeightMultiple = 1.6;
    qreal lineHeightMultiple = kLineHeightMultiple;

    // lineHeightMultiple times the height of the document's default font.
    qreal lineHeight() const;

    QRectF blockBoundingRect(const QTextBlock& block) const override;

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
    // The document's block count after the last edit.
    int blocks_ = 1;
};

}  // namespace scrivloom
