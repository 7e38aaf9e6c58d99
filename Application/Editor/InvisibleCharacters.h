#pragma once

#include <QChar>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <functional>

class QPainter;
class QTextBlock;

namespace scrivloom {

// The mark drawn in place of `character` while invisible characters are
// shown: a middle dot for a space, a degree sign for a no-break space, a
// double arrow (U+21D2) for a tab and a return arrow (U+21B5) for a line
// break of any kind; a null character for one that is drawn as itself.
QChar invisibleCharacterMark(QChar character);

// Draws with `painter` (its pen the marks' colour) the marks of the
// invisible characters of the blocks from `first` to `last` that fall in
// `area`, each block's layout at `origin(block)`, in `font`: each mark
// centred in the room of the character it stands for, and the separator
// after a block marked as the line break, or the whitespace a long line was
// cut at, that it stands for. Main thread only.
void drawInvisibleCharacterMarks(QPainter& painter, const QFont& font, const QRect& area,
                                 const QTextBlock& first, const QTextBlock& last,
                                 const std::function<QPointF(const QTextBlock&)>& origin);

}  // namespace scrivloom
