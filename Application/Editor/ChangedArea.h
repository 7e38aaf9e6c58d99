#pragma once

#include <QRectF>
#include <QRegion>
#include <QStringView>

class QTextBlock;

namespace scrivloom {

// Whether `text` holds a character written right to left: the characters of
// such a row are not placed in the order of the text.
bool hasRightToLeft(QStringView text);

// What an edit that began at the document position `position` changed of
// the line `block`, laid out anew and as tall as before, which is shown at
// `shown` (viewport coordinates, as wide as the view, since the line may
// have been wider before). The text before the edit keeps its place in its
// row: an edit in the first row changes that row from a character before
// the edit (a kerning or joining neighbour may change) to its right end,
// and the rows below in full. An edit in a later row may also move a word
// up to the end of the row before, so both and the rows below change in
// full. A line with text written right to left changes whole, and so does
// one edited from its start. Main thread only.
QRegion changedArea(const QTextBlock& block, int position, const QRectF& shown);

}  // namespace scrivloom
