#pragma once

#include <QPainter>
#include <vector>

#include "Loom/DecorationGeometry.h"
#include "Platform/Text/AttributedString.h"

namespace loom {

// Paints the block decorations of styled Markdown around the glyphs that the
// text widget draws: code block backgrounds under them, thematic break rules
// and quote stripes over them. Each pass saves and restores the painter.
class LoomLayoutManager {
public:
    virtual ~LoomLayoutManager() = default;

    // Before the glyphs: block backgrounds of the characters `drawn`.
    virtual void drawUnderGlyphs(QPainter& painter, const platform::AttributedString& text,
                                 const std::vector<LineFragment>& fragments, platform::TextRange drawn,
                                 QPointF origin);
    // After the glyphs: thematic breaks, then quote stripes.
    virtual void drawOverGlyphs(QPainter& painter, const platform::AttributedString& text,
                                const std::vector<LineFragment>& fragments, platform::TextRange drawn,
                                QPointF origin);
};

// The same, and then an outline of every line: its used part in blue and the
// whole line in red, for inspecting layout.
class LoomDebugLayoutManager : public LoomLayoutManager {
public:
    void drawOverGlyphs(QPainter& painter, const platform::AttributedString& text,
                        const std::vector<LineFragment>& fragments, platform::TextRange drawn,
                        QPointF origin) override;
};

}  // namespace loom
