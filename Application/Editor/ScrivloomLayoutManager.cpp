#include "Application/Editor/ScrivloomLayoutManager.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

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
    // their natural height from 0; they are then moved apart once.
    const QRectF natural = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible() || block.layout()->lineCount() == 0) {
        return natural;
    }
    QTextLayout* layout = block.layout();
    const qreal fontHeight = QFontMetricsF(document()->defaultFont()).height();
    const qreal height = lineHeightMultiple * fontHeight;
    const qreal above = (height - fontHeight) * kSpaceAbove;
    const int lines = layout->lineCount();
    // Positions are kept in 1/64 pixel, so "already moved" is "near".
    if (std::abs(layout->lineAt(0).y() - above) > 0.1) {
        qreal top = 0;
        for (int i = 0; i < lines; ++i) {
            QTextLine line = layout->lineAt(i);
            line.setPosition(QPointF(line.x(), top + above));
            top += std::max(height, line.height());
        }
    }
    const QTextLine last = layout->lineAt(lines - 1);
    qreal blockHeight = last.y() - above + std::max(height, last.height());
    if (!block.next().isValid()) {
        blockHeight += document()->documentMargin();
    }
    return QRectF(natural.topLeft(), QSizeF(natural.width(), blockHeight));
}

}  // namespace scrivloom
