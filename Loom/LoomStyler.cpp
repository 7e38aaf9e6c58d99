/*
 * Implements LoomStyler: each styling callback receives the attributed text of one node and
 * rewrites its fonts, colours, paragraph styles and block attributes from the configured
 * collections. Block quotes and list items shift existing paragraph styles and stripes and add
 * their own only where none exist, so styling already on the text survives. The text, code and
 * list-prefix callbacks replace every attribute instead. Each helper collects runs first and
 * changes the text only afterwards. ListItemParagraphStyler, built once from the configuration,
 * supplies the list item indents and styles.
 */
#include "Loom/LoomStyler.h"

#include <utility>

#include "Damask/TextMeasurer.h"
#include "Loom/TextAttributes.h"
#include "Platform/Text/AttributeNames.h"

namespace loom {

namespace {

using platform::AttributedString;
using platform::TextRange;
namespace attribute = platform::attribute;

// Indents every paragraph style within `range` by `distance`; stretches without one stay as they are.
void indentParagraphStyles(AttributedString& text, TextRange range, double distance) {
    // Runs are gathered first and applied afterwards, so the text never changes while it is being
    // enumerated.
    std::vector<std::pair<platform::ParagraphStyle, TextRange>> styles;
    enumerateParagraphStyles(text, range, [&](const platform::ParagraphStyle& style, TextRange run) {
        styles.emplace_back(indented(style, distance), run);
    });
    for (auto& [style, run] : styles) {
        text.addAttribute(attribute::kParagraphStyle, std::move(style), run);
    }
}

// Gives the value `make` returns to every stretch of `range` that lacks
// attribute `name`; `make` runs only when there is such a stretch.
template <class Make>
void addWhereMissing(AttributedString& text, const platform::AttributeName& name, TextRange range,
                     Make make) {
    // An empty or negative range does nothing, and `make` is never called.
    if (range.length <= 0) {
        return;
    }
    std::vector<TextRange> missing;
    text.enumerateAttribute(name, range, [&](const platform::AttributeValue* current, TextRange run, bool&) {
        if (current == nullptr) {
            missing.push_back(run);
        }
    });
    if (missing.empty()) {
        return;
    }
    // `make` runs once, and every missing stretch gets that same value.
    const platform::AttributeValue value = make();
    for (TextRange run : missing) {
        text.addAttribute(name, value, run);
    }
}

// Replaces each font in the whole text by what `change` makes of it.
template <class Change>
void changeFonts(AttributedString& text, Change change) {
    // Same gather-then-apply rule as above, over the whole text.
    std::vector<std::pair<platform::Font, TextRange>> fonts;
    enumerateFonts(text, wholeRange(text),
                   [&](const platform::Font& font, TextRange run) { fonts.emplace_back(change(font), run); });
    for (auto& [font, run] : fonts) {
        text.addAttribute(attribute::kFont, std::move(font), run);
    }
}

void addTrait(AttributedString& text, std::uint32_t trait) {
    // When the font cannot take the trait, fontAddingTraits gives nothing and the run keeps its
    // font.
    changeFonts(text,
                [&](const platform::Font& font) { return fontAddingTraits(font, trait).value_or(font); });
}

void addOverWhole(AttributedString& text, const platform::AttributeDictionary& attributes) {
    // An empty text is left alone rather than given an empty range.
    if (!text.isEmpty()) {
        text.addAttributes(attributes, wholeRange(text));
    }
}

void setOverWhole(AttributedString& text, const platform::AttributeDictionary& attributes) {
    // Unlike addOverWhole, this replaces every attribute of the text, not just the ones named.
    if (!text.isEmpty()) {
        text.setAttributes(attributes, wholeRange(text));
    }
}

}  // namespace

// The first-line indent, the head indent and every tab stop all move by the same distance, so the
// paragraph shifts as a whole. For example, a tab at 27 indented by 12 lands at 39.
platform::ParagraphStyle indented(platform::ParagraphStyle style, double distance) {
    style.firstLineHeadIndent += distance;
    style.headIndent += distance;
    for (platform::TextTab& tab : style.tabStops) {
        tab.location += distance;
    }
    return style;
}

LoomStyler::LoomStyler(LoomStylerConfiguration configuration)
    : fonts_(std::move(configuration.fonts)),
      colors_(std::move(configuration.colors)),
      paragraphStyles_(std::move(configuration.paragraphStyles)),
      quoteStripeOptions_(configuration.quoteStripeOptions),
      thematicBreakOptions_(configuration.thematicBreakOptions),
      codeBlockOptions_(configuration.codeBlockOptions),
      itemParagraphStyler_(configuration.listItemOptions, fonts_->listItemPrefix()) {}

platform::AttributeDictionary LoomStyler::listPrefixAttributes() const {
    return {{attribute::kFont, fonts_->listItemPrefix()},
            {attribute::kForegroundColor, colors_->listItemPrefix()}};
}

void LoomStyler::styleDocument(AttributedString&) {}

// Every paragraph is first indented by one stripe plus its spacing. Stretches without a stripe
// then get one stripe per level from 0 to nestDepth. With thickness 3, spacing 9 and nestDepth 1,
// the stripes sit at 0 and 12. Stretches that already carry a stripe keep it.
void LoomStyler::styleBlockQuote(AttributedString& text, int nestDepth) {
    const double thickness = quoteStripeOptions_.thickness;
    const double spacing = quoteStripeOptions_.spacingAfter;
    indentParagraphStyles(text, wholeRange(text), thickness + spacing);
    addWhereMissing(text, quoteStripeAttributeName(), wholeRange(text), [&] {
        QuoteStripeAttribute stripe{colors_->quoteStripe(), thickness, spacing, {}};
        for (int level = 0; level <= nestDepth; ++level) {
            stripe.locations.push_back(level * (thickness + spacing));
        }
        return stripe.toAttribute();
    });
    // This adds to the other attributes, but the quote colour overrides every foreground colour in
    // the quote.
    addOverWhole(text, {{attribute::kForegroundColor, colors_->quote()}});
}

void LoomStyler::styleList(AttributedString&, int) {}

void LoomStyler::styleListItemPrefix(AttributedString& text) {
    setOverWhole(text, listPrefixAttributes());
}

// The first paragraph gets the prefix-aware style. Each later one is shifted by the item
// indentation and gets the later style where it has none. Stripes inside later paragraphs move
// right by the same amount, so they stay beside their text.
void LoomStyler::styleItem(AttributedString& text, int prefixLength) {
    const std::vector<TextRange> ranges = paragraphRanges(text);
    if (ranges.empty()) {
        return;
    }
    const double indentation = itemParagraphStyler_.indentation();
    indentLeadingItemParagraph(text, prefixLength, ranges.front());
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        const TextRange range = ranges[i];
        indentParagraphStyles(text, range, indentation);
        addWhereMissing(text, attribute::kParagraphStyle, range,
                        [&] { return platform::AttributeValue(itemParagraphStyler_.laterParagraphStyle()); });
        std::vector<std::pair<QuoteStripeAttribute, TextRange>> stripes;
        enumerateQuoteStripes(text, range, [&](const QuoteStripeAttribute& stripe, TextRange run) {
            QuoteStripeAttribute moved = stripe;
            for (double& location : moved.locations) {
                location += indentation;
            }
            stripes.emplace_back(std::move(moved), run);
        });
        for (const auto& [stripe, run] : stripes) {
            text.addAttribute(quoteStripeAttributeName(), stripe.toAttribute(), run);
        }
    }
}

void LoomStyler::indentLeadingItemParagraph(AttributedString& text, int prefixLength, TextRange range) {
    // Existing paragraph styles shift first, so the prefix style goes only to stretches that had
    // none.
    indentParagraphStyles(text, range, itemParagraphStyler_.indentation());
    // The prefix length is clamped to the text. Zero or negative gives width 0, and 3 on a
    // 2-character text measures 2.
    const qsizetype length = prefixLength < 1 ? 0 : std::min<qsizetype>(prefixLength, text.length());
    // The prefix is measured with the attributes it carries in `text` at this point.
    const double prefixWidth = damask::TextMeasurer::shared()->width(text.attributedSubstring({0, length}));
    addWhereMissing(text, attribute::kParagraphStyle, range, [&] {
        return platform::AttributeValue(itemParagraphStyler_.firstParagraphStyle(prefixWidth));
    });
}

void LoomStyler::styleCodeBlock(AttributedString& text, const std::optional<QString>&) {
    applyCodeBlockAttributes(text);
}

void LoomStyler::styleHtmlBlock(AttributedString& text) {
    applyCodeBlockAttributes(text);
}

void LoomStyler::styleCustomBlock(AttributedString&) {}

void LoomStyler::styleParagraph(AttributedString& text) {
    addOverWhole(text, {{attribute::kParagraphStyle, paragraphStyles_->body()}});
}

// Any level other than 2 to 6, including 0 or 7, falls back to heading 1.
LoomStyler::HeadingAttributes LoomStyler::headingAttributes(int level) const {
    switch (level) {
        case 2:
            return {fonts_->heading2(), colors_->heading2(), paragraphStyles_->heading2()};
        case 3:
            return {fonts_->heading3(), colors_->heading3(), paragraphStyles_->heading3()};
        case 4:
            return {fonts_->heading4(), colors_->heading4(), paragraphStyles_->heading4()};
        case 5:
            return {fonts_->heading5(), colors_->heading5(), paragraphStyles_->heading5()};
        case 6:
            return {fonts_->heading6(), colors_->heading6(), paragraphStyles_->heading6()};
        default:
            return {fonts_->heading1(), colors_->heading1(), paragraphStyles_->heading1()};
    }
}

void LoomStyler::styleHeading(AttributedString& text, int level) {
    const HeadingAttributes heading = headingAttributes(level);
    // Each run takes the heading font and keeps the monospace, italic and bold traits it had. A
    // trait the font cannot take is skipped. A bold italic run becomes the heading font made
    // italic, then bold.
    changeFonts(text, [&](const platform::Font& font) {
        const std::uint32_t traits = symbolicTraits(font);
        platform::Font result = heading.font;
        for (std::uint32_t trait :
             {platform::font_trait::kMonoSpace, platform::font_trait::kItalic, platform::font_trait::kBold}) {
            if (traits & trait) {
                result = fontAddingTraits(result, trait).value_or(result);
            }
        }
        return result;
    });
    // The heading colour and paragraph style override the values on every character.
    addOverWhole(text, {{attribute::kForegroundColor, heading.color},
                        {attribute::kParagraphStyle, heading.paragraphStyle}});
}

// Only the first-line indent is set. The paragraph style replaces any existing one, while the rule
// attribute carries the thickness and colour.
void LoomStyler::styleThematicBreak(AttributedString& text) {
    platform::ParagraphStyle style;
    style.firstLineHeadIndent = thematicBreakOptions_.indentation;
    addOverWhole(
        text,
        {{thematicBreakAttributeName(),
          ThematicBreakAttribute{thematicBreakOptions_.thickness, colors_->thematicBreak()}.toAttribute()},
         {attribute::kParagraphStyle, style}});
}

void LoomStyler::styleText(AttributedString& text) {
    // Replaces all attributes, so a text node starts from only the body font and colour.
    setOverWhole(text, {{attribute::kFont, fonts_->body()}, {attribute::kForegroundColor, colors_->body()}});
}

void LoomStyler::styleSoftBreak(AttributedString&) {}

void LoomStyler::styleLineBreak(AttributedString&) {}

void LoomStyler::styleCode(AttributedString& text) {
    applyInlineCodeAttributes(text);
}

void LoomStyler::styleHtmlInline(AttributedString& text) {
    applyInlineCodeAttributes(text);
}

void LoomStyler::styleCustomInline(AttributedString&) {}

void LoomStyler::styleEmphasis(AttributedString& text) {
    addTrait(text, platform::font_trait::kItalic);
}

void LoomStyler::styleStrong(AttributedString& text) {
    addTrait(text, platform::font_trait::kBold);
}

void LoomStyler::styleLink(AttributedString& text, const std::optional<QString>&,
                           const std::optional<QString>& url) {
    // A link without a URL gets no styling.
    if (url) {
        applyLinkAttributes(text, *url);
    }
}

void LoomStyler::styleImage(AttributedString& text, const std::optional<QString>& title,
                            const std::optional<QString>& url) {
    // Images follow the link rule, title and URL alike.
    styleLink(text, title, url);
}

void LoomStyler::applyCodeBlockAttributes(AttributedString& text) {
    const double inset = codeBlockOptions_.containerInset;
    platform::ParagraphStyle style = paragraphStyles_->code();
    // The inset adds to spacing above and below and to both leading indents, while the tail indent
    // is set to minus the inset. With a zero code style and an inset of 8, that gives 8, 8, 8, 8
    // and -8.
    style.paragraphSpacingBefore += inset;
    style.paragraphSpacing += inset;
    style.firstLineHeadIndent += inset;
    style.headIndent += inset;
    style.tailIndent = -inset;
    // setOverWhole replaces every attribute, so inline styling inside a code or HTML block does
    // not survive.
    setOverWhole(text,
                 {{attribute::kFont, fonts_->code()},
                  {attribute::kForegroundColor, colors_->code()},
                  {attribute::kParagraphStyle, style},
                  {blockBackgroundColorAttributeName(),
                   BlockBackgroundColorAttribute{colors_->codeBlockBackground(), inset}.toAttribute()}});
}

void LoomStyler::applyInlineCodeAttributes(AttributedString& text) {
    setOverWhole(text, {{attribute::kFont, fonts_->code()}, {attribute::kForegroundColor, colors_->code()}});
}

void LoomStyler::applyLinkAttributes(AttributedString& text, const QString& url) {
    // Only the link and colour are added; font and paragraph style stay as they are.
    addOverWhole(text, {{attribute::kLink, url}, {attribute::kForegroundColor, colors_->link()}});
}

}  // namespace loom
