/*
 * Works out how much of an edited line must be repainted. A scan for right-to-left characters
 * comes first; then the layout's rows decide between part of the first row plus the rows below,
 * the previous row downward, or the whole shown rectangle.
 */
#include "Application/Editor/ChangedArea.h"

#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace scrivloom {
namespace {

// The characters before an edit drawn anew with it: a neighbour whose
// kerning or joining the edit changes, and the one before that for a
// character made of two units.
constexpr int kCharactersBefore = 2;

}  // namespace

bool hasRightToLeft(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t character = text[i].unicode();
        // A surrogate pair is joined so that a character beyond the Basic Multilingual Plane gets
        // its own direction; an unpaired surrogate is classified as it stands.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(character)) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
                return true;
            default:
                break;
        }
    }
    return false;
}

QRegion changedArea(const QTextBlock& block, int position, const QRectF& shown) {
    const QRect whole = shown.toAlignedRect();
    const QTextLayout* layout = block.layout();
    const int offset = position - block.position();
    if (layout == nullptr || layout->lineCount() == 0 || offset <= 0 || hasRightToLeft(block.text())) {
        return whole;
    }
    // An offset at or past the block's end is held to its last position, so the row holding the
    // line's end is the one found.
    const QTextLine row = layout->lineForTextPosition(std::min(offset, block.length() - 1));
    if (!row.isValid()) {
        return whole;
    }
    if (row.lineNumber() > 0) {
        const QTextLine before = layout->lineAt(row.lineNumber() - 1);
        return QRect(whole.left(), static_cast<int>(std::floor(shown.top() + before.y())), whole.width(),
                     whole.height())
            .intersected(whole);
    }
    // For example, an edit at offset 10 in the first row redraws from offset 8, or from the row's
    // start if that is later, and one pixel further left.
    const int from = std::max(row.textStart(), offset - kCharactersBefore);
    const int left = static_cast<int>(std::floor(shown.left() + row.cursorToX(from))) - 1;
    const int rowBottom = static_cast<int>(std::ceil(shown.top() + row.y() + row.height()));
    QRegion area(QRect(QPoint(left, whole.top()),
                       QPoint(whole.right(), layout->lineCount() > 1 ? rowBottom : whole.bottom())));
    if (layout->lineCount() > 1) {
        area += QRect(QPoint(whole.left(), rowBottom), whole.bottomRight());
    }
    return area;
}

}  // namespace scrivloom
