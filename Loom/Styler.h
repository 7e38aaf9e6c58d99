#pragma once

#include <QString>
#include <optional>

#include "Platform/Text/AttributedString.h"

namespace loom {

// How rendered Markdown looks. The attributed-string walker decides the
// characters; after finishing the text of one node it hands that text to the
// matching operation here, which sets fonts, colours, paragraph styles and
// decorations in place. Inner nodes are styled before the blocks around them,
// so a block operation sees text its inner nodes have styled already.
class Styler {
public:
    virtual ~Styler() = default;

    virtual void styleDocument(platform::AttributedString& text) = 0;
    virtual void styleBlockQuote(platform::AttributedString& text, int nestDepth) = 0;
    virtual void styleList(platform::AttributedString& text, int nestDepth) = 0;
    // The text is an item's prefix followed by its tab.
    virtual void styleListItemPrefix(platform::AttributedString& text) = 0;
    // `prefixLength` counts the prefix's UTF-16 units, the tab excluded.
    virtual void styleItem(platform::AttributedString& text, int prefixLength) = 0;
    virtual void styleCodeBlock(platform::AttributedString& text,
                                const std::optional<QString>& fenceInfo) = 0;
    virtual void styleHtmlBlock(platform::AttributedString& text) = 0;
    virtual void styleCustomBlock(platform::AttributedString& text) = 0;
    virtual void styleParagraph(platform::AttributedString& text) = 0;
    virtual void styleHeading(platform::AttributedString& text, int level) = 0;
    virtual void styleThematicBreak(platform::AttributedString& text) = 0;
    virtual void styleText(platform::AttributedString& text) = 0;
    virtual void styleSoftBreak(platform::AttributedString& text) = 0;
    virtual void styleLineBreak(platform::AttributedString& text) = 0;
    virtual void styleCode(platform::AttributedString& text) = 0;
    virtual void styleHtmlInline(platform::AttributedString& text) = 0;
    virtual void styleCustomInline(platform::AttributedString& text) = 0;
    virtual void styleEmphasis(platform::AttributedString& text) = 0;
    virtual void styleStrong(platform::AttributedString& text) = 0;
    virtual void styleLink(platform::AttributedString& text, const std::optional<QString>& title,
                           const std::optional<QString>& url) = 0;
    virtual void styleImage(platform::AttributedString& text, const std::optional<QString>& title,
                            const std::optional<QString>& url) = 0;
};

}  // namespace loom
