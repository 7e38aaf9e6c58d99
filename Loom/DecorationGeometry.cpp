/*
 * Turns line fragments and the text's decoration attributes into drawable geometry. Each function
 * enumerates its attribute's runs within `drawn` and picks the fragments whose characters overlap
 * a run. It then builds rectangles or lines from those fragments' line rectangles, used rectangles
 * and padding, shifted by `origin`. Nothing is painted or kept here, and results come out ordered
 * by run, then by fragment.
 */
#include "Loom/DecorationGeometry.h"

#include <algorithm>

#include "Loom/TextAttributes.h"

namespace loom {

namespace {

using platform::TextRange;

// Half-open overlap: [0,5) and [5,8) do not meet, and an empty range meets nothing.
bool meets(const TextRange& a, const TextRange& b) {
    return a.location < b.end() && b.location < a.end();
}

template <class Visit>
void forFragmentsMeeting(const std::vector<LineFragment>& fragments, TextRange range, Visit visit) {
    for (const LineFragment& fragment : fragments) {
        if (meets(fragment.characters, range)) {
            visit(fragment);
        }
    }
}

// The first fragment whose characters contain `index`, or null when no fragment in the list does.
const LineFragment* fragmentHolding(const std::vector<LineFragment>& fragments, qsizetype index) {
    for (const LineFragment& fragment : fragments) {
        if (index >= fragment.characters.location && index < fragment.characters.end()) {
            return &fragment;
        }
    }
    return nullptr;
}

// The stretches of `run` that carry a background, sorted and with touching ones joined.
std::vector<TextRange> joinedBlocks(const platform::AttributedString& text, TextRange run) {
    std::vector<TextRange> blocks;
    enumerateBlockBackgrounds(
        text, run, [&](const BlockBackgroundColorAttribute&, TextRange part) { blocks.push_back(part); });
    std::sort(blocks.begin(), blocks.end(),
              [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
    std::vector<TextRange> joined;
    for (const TextRange& block : blocks) {
        // Joins a block that starts exactly where the previous one ends: [10,15) and [15,18)
        // become [10,18).
        if (!joined.empty() && joined.back().end() == block.location) {
            joined.back().length += block.length;
        } else {
            joined.push_back(block);
        }
    }
    return joined;
}

}  // namespace

std::vector<FilledRect> blockBackgrounds(const platform::AttributedString& text,
                                         const std::vector<LineFragment>& fragments, TextRange drawn,
                                         QPointF origin) {
    std::vector<FilledRect> rects;
    enumerateBlockBackgrounds(
        text, drawn, [&](const BlockBackgroundColorAttribute& background, TextRange run) {
            const std::vector<TextRange> blocks = joinedBlocks(text, run);
            forFragmentsMeeting(fragments, run, [&](const LineFragment& fragment) {
                const qsizetype g = fragment.characters.location;
                const qsizetype n = fragment.characters.length;
                // The line starts a block when some joined block begins among its characters g to
                // g+n-1.
                const bool first = std::any_of(blocks.begin(), blocks.end(), [&](const TextRange& block) {
                    return block.location >= g && block.location <= g + n - 1;
                });
                // It ends a block when a block's end falls in g+1 to g+n: with g 20 and n 6, a
                // block ending at 26 makes this the last line.
                const bool last = std::any_of(blocks.begin(), blocks.end(), [&](const TextRange& block) {
                    return block.end() >= g + 1 && block.end() <= g + n;
                });
                const QRectF& line = fragment.lineRect;
                const QRectF& used = fragment.usedRect;
                const double left = used.left() + fragment.padding - background.inset;
                // Lines after the first start at their line's top, reaching up to the line before.
                // Only the first line gains the inset above, and only the last line gains it
                // below.
                const double top = first ? used.top() - background.inset : line.top();
                const double bottom = last ? used.bottom() + background.inset : used.bottom();
                const double right = line.right();
                rects.push_back({QRectF(origin.x() + left, origin.y() + top, right - left, bottom - top),
                                 background.color});
            });
        });
    return rects;
}

std::vector<StrokedLine> thematicBreakRules(const platform::AttributedString& text,
                                            const std::vector<LineFragment>& fragments, TextRange drawn,
                                            QPointF origin) {
    std::vector<StrokedLine> rules;
    enumerateThematicBreaks(text, drawn, [&](const ThematicBreakAttribute& rule, TextRange run) {
        // A run whose first character is on none of the given fragments draws nothing.
        const LineFragment* fragment = fragmentHolding(fragments, run.location);
        if (fragment == nullptr) {
            return;
        }
        const QRectF& line = fragment->lineRect;
        const double x = fragment->usedRect.left() + fragment->padding;
        // The area spans the line's full height, so the rule sits at the line's vertical middle.
        const QRectF area(x + origin.x(), line.top() + origin.y(), line.width() - x, line.height());
        rules.push_back({QLineF(area.left(), area.center().y(), area.right(), area.center().y()), rule.color,
                         rule.thickness});
    });
    return rules;
}

std::vector<FilledRect> quoteStripes(const platform::AttributedString& text,
                                     const std::vector<LineFragment>& fragments, TextRange drawn,
                                     QPointF origin) {
    std::vector<FilledRect> stripes;
    enumerateQuoteStripes(text, drawn, [&](const QuoteStripeAttribute& stripe, TextRange run) {
        forFragmentsMeeting(fragments, run, [&](const LineFragment& fragment) {
            const QRectF& line = fragment.lineRect;
            for (double location : stripe.locations) {
                // For example, line x 0, padding 5, location 8 and origin x 10 give a stripe
                // starting at x 23, as wide as the thickness.
                stripes.push_back({QRectF(line.x() + fragment.padding + location + origin.x(),
                                          line.y() + origin.y(), stripe.thickness, line.height()),
                                   stripe.color});
            }
        });
    });
    return stripes;
}

std::vector<StrokedRect> lineFragmentOutlines(const std::vector<LineFragment>& fragments, TextRange drawn,
                                              QPointF origin) {
    std::vector<StrokedRect> outlines;
    forFragmentsMeeting(fragments, drawn, [&](const LineFragment& fragment) {
        // The used part comes first, so the whole line's red outline is drawn over the blue.
        outlines.push_back({fragment.usedRect.translated(origin), QColor(Qt::blue)});
        outlines.push_back({fragment.lineRect.translated(origin), QColor(Qt::red)});
    });
    return outlines;
}

}  // namespace loom
