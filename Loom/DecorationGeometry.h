#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <vector>

#include "Platform/Text/AttributedString.h"

namespace loom {

// Where the block decorations of styled Markdown go, as pure geometry: line
// fragments and the text's attributes in, rectangles and lines out. The
// layout manager paints what this computes. Glyphs and characters are counted
// alike (one glyph index per UTF-16 unit, as Qt's text layout positions them).

// One laid-out line.
struct LineFragment {
    // The whole line: from the container's leading edge to its trailing edge.
    QRectF lineRect;
    // The part the text occupies.
    QRectF usedRect;
    // The container's inset before text starts (its line fragment padding).
    double padding = 0;
    // The characters on the line; the last line of a paragraph includes its separator.
    platform::TextRange characters;
};

struct FilledRect {
    QRectF rect;
    QColor color;
    bool operator==(const FilledRect&) const = default;
};

struct StrokedLine {
    QLineF line;
    QColor color;
    double width = 0;
    bool operator==(const StrokedLine&) const = default;
};

struct StrokedRect {
    QRectF rect;
    QColor color;
    bool operator==(const StrokedRect&) const = default;
};

// Code and HTML block backgrounds within the characters `drawn`, moved by
// `origin`: from `inset` left of the text to the line's trailing end, `inset`
// above a block's first line and below its last, lines in between joined
// without gaps. Blocks whose characters touch are one block; only drawn
// characters count, so a block cut by `drawn` starts or ends where it is cut.
std::vector<FilledRect> blockBackgrounds(const platform::AttributedString& text,
                                         const std::vector<LineFragment>& fragments,
                                         platform::TextRange drawn, QPointF origin);

// One rule per thematic-break run, on the line of its first character, from
// the start of the text to the line's end, centred vertically.
std::vector<StrokedLine> thematicBreakRules(const platform::AttributedString& text,
                                            const std::vector<LineFragment>& fragments,
                                            platform::TextRange drawn, QPointF origin);

// One stripe per quote level on every line of a quote, each as tall as the line.
std::vector<FilledRect> quoteStripes(const platform::AttributedString& text,
                                     const std::vector<LineFragment>& fragments, platform::TextRange drawn,
                                     QPointF origin);

// For every line meeting `drawn`: its used part in blue, then the whole line in red.
std::vector<StrokedRect> lineFragmentOutlines(const std::vector<LineFragment>& fragments,
                                              platform::TextRange drawn, QPointF origin);

}  // namespace loom
