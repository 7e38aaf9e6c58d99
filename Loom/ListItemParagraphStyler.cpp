/*
 * Works out, once per prefix font, the widest prefix a list item can have and turns it into
 * paragraph styles. The constructor measures each digit and a full stop, indentation() adds the
 * spacing after the prefix, and the two style methods place the prefix and the item's text around
 * that width. Later paragraphs get plain indents, while the first gets a first-line indent that
 * right-aligns its prefix and a tab stop where the text starts.
 */
#include "Loom/ListItemParagraphStyler.h"

#include <algorithm>

#include "Damask/TextMeasurer.h"
#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/AttributedString.h"

namespace loom {

namespace {

// The width of `text` as a single run in `font`, from the shared measurer.
double widthOf(const QString& text, const platform::Font& font) {
    return damask::TextMeasurer::shared()->width(
        platform::AttributedString(text, {{platform::attribute::kFont, font}}));
}

}  // namespace

ListItemParagraphStyler::ListItemParagraphStyler(ListItemOptions options, const platform::Font& prefixFont)
    : options_(options) {
    double widestDigit = 0;
    // The widest digit stands in for every place, so no real prefix of maxPrefixDigits digits is
    // wider. With a full stop 3 wide, a widest digit 8 wide and two digits, the largest width is
    // 19.
    for (int digit = 0; digit <= 9; ++digit) {
        widestDigit = std::max(widestDigit, widthOf(QString::number(digit), prefixFont));
    }
    largestPrefixWidth_ = widthOf(QStringLiteral("."), prefixFont) +
                          static_cast<double>(options_.maxPrefixDigits) * widestDigit;
}

double ListItemParagraphStyler::indentation() const {
    return largestPrefixWidth_ + options_.spacingAfterPrefix;
}

platform::ParagraphStyle ListItemParagraphStyler::laterParagraphStyle() const {
    platform::ParagraphStyle style;
    style.paragraphSpacingBefore = options_.spacingAbove;
    style.paragraphSpacing = options_.spacingBelow;
    style.firstLineHeadIndent = indentation();
    style.headIndent = indentation();
    return style;
}

platform::ParagraphStyle ListItemParagraphStyler::firstParagraphStyle(double prefixWidth) const {
    const double largest = largestPrefixWidth_;
    const double spacing = options_.spacingAfterPrefix;
    platform::ParagraphStyle style;
    style.paragraphSpacingBefore = options_.spacingAbove;
    style.paragraphSpacing = options_.spacingBelow;
    // This reduces to largest minus prefixWidth, so the prefix ends at the largest width. With
    // largest 19, a prefix 15 wide starts at 4, and one 23 wide starts at -4.
    style.firstLineHeadIndent = (largest + spacing) - spacing - prefixWidth;
    // With spacing 8 the tab sits at 27 for any prefix up to 19 wide; a prefix 23 wide moves it to
    // 31.
    style.tabStops = {platform::TextTab{platform::TextAlignment::left,
                                        (largest + spacing) + std::max(prefixWidth - largest, 0.0)}};
    style.headIndent = largest + spacing;
    return style;
}

}  // namespace loom
