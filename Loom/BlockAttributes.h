#pragma once

#include <QColor>
#include <optional>
#include <vector>

#include "Platform/Text/AttributeValue.h"

namespace loom {

// The three block decorations that the styler marks in the text and the
// layout manager draws. Each is stored under its own attribute name as a
// tagged list (see toAttribute), so it survives copying with the text; from()
// reads it back and gives nothing for any value of another kind.

// Attribute names, created once and shared.
const platform::AttributeName& blockBackgroundColorAttributeName();  // "blockBackgroundColor"
const platform::AttributeName& quoteStripeAttributeName();           // "quoteStripe"
const platform::AttributeName& thematicBreakAttributeName();         // "thematicBreak"

// The background behind a code or HTML block.
struct BlockBackgroundColorAttribute {
    QColor color;
    // Points the background reaches beyond the text.
    double inset = 0;

    platform::AttributeValue toAttribute() const;
    static std::optional<BlockBackgroundColorAttribute> from(const platform::AttributeValue& value);
    bool operator==(const BlockBackgroundColorAttribute&) const = default;
};

// The stripes left of a block quote, one per quote level.
struct QuoteStripeAttribute {
    QColor color;
    double thickness = 0;
    double spacingAfter = 0;
    // Horizontal offsets of the stripes, in points from the text container's padding.
    std::vector<double> locations;

    platform::AttributeValue toAttribute() const;
    static std::optional<QuoteStripeAttribute> from(const platform::AttributeValue& value);
    bool operator==(const QuoteStripeAttribute&) const = default;
};

// The horizontal rule of a thematic break.
struct ThematicBreakAttribute {
    double thickness = 0;
    QColor color;

    platform::AttributeValue toAttribute() const;
    static std::optional<ThematicBreakAttribute> from(const platform::AttributeValue& value);
    bool operator==(const ThematicBreakAttribute&) const = default;
};

}  // namespace loom
