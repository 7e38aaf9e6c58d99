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
class ScrivloomLayoutManager : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit ScrivloomLayoutManager(QTextDocument* document);

    static constexpr qreal kLineHeightMultiple = 1.6;
    qreal lineHeightMultiple = kLineHeightMultiple;

    // lineHeightMultiple times the height of the document's default font.
    qreal lineHeight() const;

    QRectF blockBoundingRect(const QTextBlock& block) const override;
};

}  // namespace scrivloom
