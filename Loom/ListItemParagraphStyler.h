#pragma once

#include "Loom/StylerOptions.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"

namespace loom {

// Paragraph styles of list items. Prefixes are right-aligned to the widest
// prefix that maxPrefixDigits allows (digits and a full stop), so the text of
// every item starts at the same indentation.
class ListItemParagraphStyler {
public:
    // Measures the widest prefix in `prefixFont` with Damask's text measurer.
    ListItemParagraphStyler(ListItemOptions options, const platform::Font& prefixFont);

    const ListItemOptions& options() const { return options_; }
    // Width of "." plus maxPrefixDigits times the widest digit.
    double largestPrefixWidth() const { return largestPrefixWidth_; }
    // From the paragraph's leading edge to the start of an item's text.
    double indentation() const;

    // Second and later paragraphs of an item: spacing above and below, both indents at indentation().
    platform::ParagraphStyle laterParagraphStyle() const;
    // The paragraph that starts with a prefix `prefixWidth` wide: the prefix
    // ends at largestPrefixWidth, one tab stop starts the text. A prefix wider
    // than that starts further left and pushes the tab right by the excess.
    platform::ParagraphStyle firstParagraphStyle(double prefixWidth) const;

private:
    ListItemOptions options_;
    double largestPrefixWidth_;
};

}  // namespace loom
