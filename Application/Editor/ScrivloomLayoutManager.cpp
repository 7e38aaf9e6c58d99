#include "Application/Editor/ScrivloomLayoutManager.h"

#include <QFontMetricsF>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace scrivloom {
namespace {

// The share of the extra height that goes above the text.
constexpr qreal kSpaceAbove = 0.6;

}  // namespace

ScrivloomLayoutManager::ScrivloomLayoutManager(QTextDocument* document)
    : QPlainTextDocumentLayout(document) {}

qreal ScrivloomLayoutManager::lineHeight() const {
    return lineHeightMultiple * QFontMetricsF(document()->defaultFont()).height();
}

QRectF ScrivloomLayoutManager::blockBoundingRect(const QTextBlock& block) const {
    // The base lays the block out when it has to, with its lines stacked at
    // their natural height from 0; they are then moved into their rows. The
    // rows follow only from the lines' heights, so moving them again on
    // every call puts them where they already are.
    const QRectF natural = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible() || block.layout()->lineCount() == 0) {
        return natural;
    }
    QTextLayout* layout = block.layout();
    const qreal fontHeight = QFontMetricsF(document()->defaultFont()).height();
    const qreal height = lineHeightMultiple * fontHeight;
    const qreal above = (height - fontHeight) * kSpaceAbove;
    qreal top = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        const qreal row = std::max(height, line.height());
        // A line too tall for the space left below `above` rises as far as
        // it must to stay inside its row, so that it never reaches into the
        // row below, where clicks and the next line belong.
        line.setPosition(QPointF(line.x(), top + std::min(above, row - line.height())));
        top += row;
    }
    if (!block.next().isValid()) {
        top += document()->documentMargin();
    }
    return QRectF(natural.topLeft(), QSizeF(natural.width(), top));
}

void ScrivloomLayoutManager::documentChanged(int from, int charsRemoved, int charsAdded) {
    // The base tells what an edit changed by its signals: the whole of the
    // one line when the others stay where they were, else the whole
    // document. They are held back while it lays the edit out, and told
    // here with where the edit began and the lines that moved.
    const QTextBlock first = document()->findBlock(from);
    const bool oneBlock = first == document()->findBlock(std::max(0, from + charsRemoved + charsAdded - 1)) &&
                          document()->blockCount() == blocks_;
    const qreal height = oneBlock && first.isValid() ? blockBoundingRect(first).height() : 0;
    const QSizeF size = documentSize();
    {
        const QSignalBlocker held(this);
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }
    const bool blocksChanged = document()->blockCount() != blocks_;
    blocks_ = document()->blockCount();
    if (blocksChanged || documentSize() != size) {
        emit documentSizeChanged(documentSize());
    }
    if (oneBlock && first.isValid() && blockBoundingRect(first).height() == height) {
        emit lineChanged(first, from);
    } else {
        emit linesMoved(first.isValid() ? first : document()->firstBlock());
    }
}

}  // namespace scrivloom
