/*
 * Paints geometry that DecorationGeometry computes for the characters being drawn. The pass under
 * the glyphs fills block backgrounds. The pass over them strokes thematic break rules and then
 * fills quote stripes. The debug subclass draws line outlines after all of that. Each drawing step
 * restores the painter afterwards, so pen and brush changes do not reach the widget's own drawing.
 */
#include "Loom/LoomLayoutManager.h"

namespace loom {

namespace {

// Save and restore bracket the whole loop, so the painter comes back as it was.
void fill(QPainter& painter, const std::vector<FilledRect>& rects) {
    painter.save();
    for (const FilledRect& rect : rects) {
        painter.fillRect(rect.rect, rect.color);
    }
    painter.restore();
}

}  // namespace

void LoomLayoutManager::drawUnderGlyphs(QPainter& painter, const platform::AttributedString& text,
                                        const std::vector<LineFragment>& fragments, platform::TextRange drawn,
                                        QPointF origin) {
    fill(painter, blockBackgrounds(text, fragments, drawn, origin));
}

void LoomLayoutManager::drawOverGlyphs(QPainter& painter, const platform::AttributedString& text,
                                       const std::vector<LineFragment>& fragments, platform::TextRange drawn,
                                       QPointF origin) {
    painter.save();
    // The rules are drawn before the stripes, so a stripe that crosses a rule lies on top of it.
    for (const StrokedLine& rule : thematicBreakRules(text, fragments, drawn, origin)) {
        painter.setPen(QPen(rule.color, rule.width));
        painter.drawLine(rule.line);
    }
    painter.restore();
    // fill saves and restores the painter itself, so it runs after the rules' restore.
    fill(painter, quoteStripes(text, fragments, drawn, origin));
}

void LoomDebugLayoutManager::drawOverGlyphs(QPainter& painter, const platform::AttributedString& text,
                                            const std::vector<LineFragment>& fragments,
                                            platform::TextRange drawn, QPointF origin) {
    // The base decorations come first, so the outlines are drawn over them.
    LoomLayoutManager::drawOverGlyphs(painter, text, fragments, drawn, origin);
    for (const StrokedRect& outline : lineFragmentOutlines(fragments, drawn, origin)) {
        painter.save();
        // A pen width of 0 is Qt's cosmetic pen, which keeps outlines one pixel wide at any
        // painter scale; with no brush, only the edges are drawn.
        painter.setPen(QPen(outline.color, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline.rect);
        painter.restore();
    }
}

}  // namespace loom
