#pragma once

#include <memory>

#include "Loom/ListItemParagraphStyler.h"
#include "Loom/Styler.h"
#include "Loom/StylerOptions.h"
#include "Loom/StylingCollections.h"
#include "Platform/Text/AttributeValue.h"

namespace loom {

// Everything a LoomStyler needs; the library fixes no defaults, the caller
// supplies every value (LoomDefaultStyle.h offers one set).
struct LoomStylerConfiguration {
    std::shared_ptr<const FontCollection> fonts;
    std::shared_ptr<const ColorCollection> colors;
    std::shared_ptr<const ParagraphStyleCollection> paragraphStyles;
    ListItemOptions listItemOptions;
    QuoteStripeOptions quoteStripeOptions;
    ThematicBreakOptions thematicBreakOptions;
    CodeBlockOptions codeBlockOptions;
};

// The library's styler: fonts, colours and paragraph styles from the three
// collections, and the decorations the layout manager draws (quote stripes,
// thematic break rules, code block backgrounds). Immutable once made; one
// instance serves any number of renderings. A subclass may replace any
// operation, the five helpers at the end included.
class LoomStyler : public Styler {
public:
    explicit LoomStyler(LoomStylerConfiguration configuration);

    // Font and colour of list item prefixes.
    virtual platform::AttributeDictionary listPrefixAttributes() const;

    void styleDocument(platform::AttributedString& text) override;
    // Indents the quote by one stripe width, marks text without stripes yet
    // with nestDepth + 1 stripes, and gives everything the quote colour.
    void styleBlockQuote(platform::AttributedString& text, int nestDepth) override;
    void styleList(platform::AttributedString& text, int nestDepth) override;
    void styleListItemPrefix(platform::AttributedString& text) override;
    // Indents every paragraph of the item by the item indentation; the first
    // paragraph aligns the prefix, later ones (nested lists and quotes
    // included) move right with their stripes.
    void styleItem(platform::AttributedString& text, int prefixLength) override;
    void styleCodeBlock(platform::AttributedString& text, const std::optional<QString>& fenceInfo) override;
    void styleHtmlBlock(platform::AttributedString& text) override;
    void styleCustomBlock(platform::AttributedString& text) override;
    void styleParagraph(platform::AttributedString& text) override;
    // The heading's font replaces every font, keeping monospace, italic and
    // bold where such a face exists.
    void styleHeading(platform::AttributedString& text, int level) override;
    void styleThematicBreak(platform::AttributedString& text) override;
    void styleText(platform::AttributedString& text) override;
    void styleSoftBreak(platform::AttributedString& text) override;
    void styleLineBreak(platform::AttributedString& text) override;
    void styleCode(platform::AttributedString& text) override;
    void styleHtmlInline(platform::AttributedString& text) override;
    void styleCustomInline(platform::AttributedString& text) override;
    void styleEmphasis(platform::AttributedString& text) override;
    void styleStrong(platform::AttributedString& text) override;
    // Links without a destination stay as they are; the title is not used.
    void styleLink(platform::AttributedString& text, const std::optional<QString>& title,
                   const std::optional<QString>& url) override;
    void styleImage(platform::AttributedString& text, const std::optional<QString>& title,
                    const std::optional<QString>& url) override;

    // The font, colour and paragraph style of a heading level (1 to 6; other levels take level 1's).
    struct HeadingAttributes {
        platform::Font font;
        QColor color;
        platform::ParagraphStyle paragraphStyle;
    };

    // Replaces every attribute of a code or HTML block: code font and colour,
    // the code paragraph style widened by the inset, and the block background.
    virtual void applyCodeBlockAttributes(platform::AttributedString& text);
    // Replaces every attribute of inline code with the code font and colour.
    virtual void applyInlineCodeAttributes(platform::AttributedString& text);
    // Adds the link (the url string) and the link colour.
    virtual void applyLinkAttributes(platform::AttributedString& text, const QString& url);
    virtual HeadingAttributes headingAttributes(int level) const;
    // Indents the first paragraph of an item and gives its prefix the first-paragraph style.
    virtual void indentLeadingItemParagraph(platform::AttributedString& text, int prefixLength,
                                            platform::TextRange range);

    const ListItemParagraphStyler& itemParagraphStyler() const { return itemParagraphStyler_; }

protected:
    std::shared_ptr<const FontCollection> fonts_;
    std::shared_ptr<const ColorCollection> colors_;
    std::shared_ptr<const ParagraphStyleCollection> paragraphStyles_;
    QuoteStripeOptions quoteStripeOptions_;
    ThematicBreakOptions thematicBreakOptions_;
    CodeBlockOptions codeBlockOptions_;
    ListItemParagraphStyler itemParagraphStyler_;
};

// `style` moved right by `distance`: both head indents and every tab stop.
platform::ParagraphStyle indented(platform::ParagraphStyle style, double distance);

}  // namespace loom
