#include "Application/Editor/InvisibleCharacters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "Application/Editor/ChangedArea.h"
#include "Application/Editor/NoteLines.h"

namespace scrivloom {
namespace {

// Rows holding right-to-left text are not laid out in text order, so their
// marks cannot be limited to the area drawn, and each mark's place costs as
// much as its row is long. Longer rows than this (unwrapped lines only) show
// their line's end mark alone, so that drawing stays within one frame.
constexpr int kLongestRowMarkedOutOfTextOrder = 512;

}  // namespace

QChar invisibleCharacterMark(QChar character) {
    switch (character.unicode()) {
        case u' ':
            return QChar(0x00B7);
        case QChar::Nbsp:
            return QChar(0x00B0);
        case u'\t':
            return QChar(0x21D2);
        case u'\n':
        case u'\r':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            return QChar(0x21B5);
        default:
            return {};
    }
}

void drawInvisibleCharacterMarks(QPainter& painter, const QFont& font, const QRect& area,
                                 const QTextBlock& first, const QTextBlock& last,
                                 const std::function<QPointF(const QTextBlock&)>& origin) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // A mark is centred in the room of the character it stands for, and
    // starts where that room starts when it is wider than the room.
    const auto draw = [&](QChar mark, qreal from, qreal to, qreal baseline) {
        const qreal width = metrics.horizontalAdvance(mark);
        const qreal room = std::abs(to - from);
        const qreal left = std::min(from, to) + (room > width ? (room - width) / 2 : 0);
        painter.drawText(QPointF(left, baseline), QString(mark));
    };
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF at = origin(block);
        const QString text = block.text();
        const bool inTextOrder = !hasRightToLeft(text);
        for (int row = 0; row < layout->lineCount(); ++row) {
            const QTextLine line = layout->lineAt(row);
            const QRectF rect = line.rect().translated(at);
            if (rect.bottom() < area.top() || rect.top() > area.bottom()) {
                continue;
            }
            int from = line.textStart();
            int to = line.textStart() + line.textLength();
            if (inTextOrder) {
                // Finding a character's place costs as much as the characters
                // before it in its row, so a long unwrapped row is measured
                // only across the area being drawn.
                from = std::max(from, line.xToCursor(area.left() - at.x()) - 1);
                to = std::min(to, line.xToCursor(area.right() + 1 - at.x()) + 1);
            } else if (line.textLength() > kLongestRowMarkedOutOfTextOrder) {
                continue;
            }
            const qreal baseline = at.y() + line.y() + line.ascent();
            for (int i = from; i < to; ++i) {
                const QChar mark = invisibleCharacterMark(text[i]);
                if (!mark.isNull()) {
                    draw(mark, at.x() + line.cursorToX(i), at.x() + line.cursorToX(i + 1), baseline);
                }
            }
        }
        // The separator after a block stands for its line's break, or for the
        // whitespace a long line was cut at, or for nothing where it was cut
        // between two characters; the last block has none.
        const QTextBlock next = block.next();
        const bool silent = NoteLines::continuesLine(next) && NoteLines::joinedBy(next).isNull();
        if (next.isValid() && layout->lineCount() > 0 && !silent) {
            const QChar joined = NoteLines::joinedBy(next);
            const QTextLine end = layout->lineAt(layout->lineCount() - 1);
            const qreal x = at.x() + end.cursorToX(static_cast<int>(text.size()));
            draw(invisibleCharacterMark(joined.isNull() ? QChar(u'\n') : joined), x, x,
                 at.y() + end.y() + end.ascent());
        }
        if (block == last) {
            break;
        }
    }
}

}  // namespace scrivloom
