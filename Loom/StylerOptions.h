#pragma once

#include <cstddef>

namespace loom {

// Sizes of list items, in points except the digit count.
struct ListItemOptions {
    // The most digits an ordered prefix is expected to have; prefixes are aligned to that width.
    std::size_t maxPrefixDigits = 0;
    double spacingAfterPrefix = 0;
    double spacingAbove = 0;
    double spacingBelow = 0;
};

// The stripes drawn left of block quotes.
struct QuoteStripeOptions {
    double thickness = 0;
    // The gap between a stripe and what follows it (the next stripe or the text).
    double spacingAfter = 0;
};

// The rule drawn for a thematic break.
struct ThematicBreakOptions {
    double thickness = 0;
    // Where the rule starts, from the leading edge.
    double indentation = 0;
};

// The background behind code and HTML blocks.
struct CodeBlockOptions {
    // How far the background reaches beyond the text on every side.
    double containerInset = 0;
};

}  // namespace loom
