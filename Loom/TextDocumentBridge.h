#pragma once

#include <QTextDocument>
#include <QTextFormat>
#include <vector>

#include "Loom/DecorationGeometry.h"
#include "Platform/Text/AttributedString.h"

namespace loom {

// Between the library's styled text and Qt's text document.
//
// Every UTF-16 unit of the styled text becomes one position of the document:
// paragraph separators (U+2029, line feed, carriage return) start new blocks,
// U+2028 stays a line break inside its block. So character indices of the
// styled text are positions of the document and the other way round.

// The Qt block format for a paragraph style: indents, spacing, tab stops.
// Tab stops are moved to count from the first line's start, as Qt counts
// them, so a stop lands where the style places it.
QTextBlockFormat blockFormat(const platform::ParagraphStyle& style);

// Replaces the document's content with `text`: character formats from the
// runs, each block's format from the paragraph style of its first character.
void fillDocument(QTextDocument& document, const platform::AttributedString& text);

// The laid-out lines of the document, in document coordinates. A line spans
// the document's text width and runs down to the next line's rectangle, so
// consecutive lines touch: a block's first line takes the block's top margin,
// its last line what is left of the space below. The used part is the glyphs'
// own line. The padding is the document margin; the last line of a block also
// holds the block's separator.
std::vector<LineFragment> lineFragments(QTextDocument& document);

}  // namespace loom
