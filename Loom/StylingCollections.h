/*
 * Declares three read-only interfaces through which a styler gets colours, fonts and paragraph
 * styles for each kind of node, and a fixed-value implementation of each. Every getter returns by
 * value, so changes a caller makes to the result never reach the collection. The Static structs
 * keep their values in public fields that the getters return as they are. Assigning a field after
 * construction therefore changes what later getter calls return. Colours and fonts must all be
 * passed in, while paragraph styles start from defaults set by the constructor.
 */
#pragma once

#include <QColor>

#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"

namespace loom {

// Where a styler finds the colours, fonts and paragraph styles of each kind of
// node. The interfaces let a caller compute slots; the Static collections
// below hold fixed values.

class ColorCollection {
public:
    // Virtual so a collection can be deleted through an interface pointer; the other two
    // interfaces do the same.
    virtual ~ColorCollection() = default;
    virtual QColor heading1() const = 0;
    virtual QColor heading2() const = 0;
    virtual QColor heading3() const = 0;
    virtual QColor heading4() const = 0;
    virtual QColor heading5() const = 0;
    virtual QColor heading6() const = 0;
    virtual QColor body() const = 0;
    virtual QColor code() const = 0;
    virtual QColor link() const = 0;
    virtual QColor quote() const = 0;
    virtual QColor quoteStripe() const = 0;
    virtual QColor thematicBreak() const = 0;
    virtual QColor listItemPrefix() const = 0;
    virtual QColor codeBlockBackground() const = 0;
};

class FontCollection {
public:
    virtual ~FontCollection() = default;
    virtual platform::Font heading1() const = 0;
    virtual platform::Font heading2() const = 0;
    virtual platform::Font heading3() const = 0;
    virtual platform::Font heading4() const = 0;
    virtual platform::Font heading5() const = 0;
    virtual platform::Font heading6() const = 0;
    virtual platform::Font body() const = 0;
    virtual platform::Font code() const = 0;
    virtual platform::Font listItemPrefix() const = 0;
};

// Only headings, body and code have paragraph styles; there is no slot for lists, quotes, links or
// thematic breaks.
class ParagraphStyleCollection {
public:
    virtual ~ParagraphStyleCollection() = default;
    virtual platform::ParagraphStyle heading1() const = 0;
    virtual platform::ParagraphStyle heading2() const = 0;
    virtual platform::ParagraphStyle heading3() const = 0;
    virtual platform::ParagraphStyle heading4() const = 0;
    virtual platform::ParagraphStyle heading5() const = 0;
    virtual platform::ParagraphStyle heading6() const = 0;
    virtual platform::ParagraphStyle body() const = 0;
    virtual platform::ParagraphStyle code() const = 0;
};

// Fourteen fixed colours; there are no default colours.
struct StaticColorCollection : ColorCollection {
    // The arguments map one-to-one, in order, onto the fields of the same names with Color
    // appended.
    StaticColorCollection(QColor heading1, QColor heading2, QColor heading3, QColor heading4, QColor heading5,
                          QColor heading6, QColor body, QColor code, QColor link, QColor quote,
                          QColor quoteStripe, QColor thematicBreak, QColor listItemPrefix,
                          QColor codeBlockBackground);

    // Returns a copy of the stored field.
    QColor heading1() const override { return heading1Color; }
    QColor heading2() const override { return heading2Color; }
    QColor heading3() const override { return heading3Color; }
    QColor heading4() const override { return heading4Color; }
    QColor heading5() const override { return heading5Color; }
    QColor heading6() const override { return heading6Color; }
    QColor body() const override { return bodyColor; }
    QColor code() const override { return codeColor; }
    QColor link() const override { return linkColor; }
    QColor quote() const override { return quoteColor; }
    QColor quoteStripe() const override { return quoteStripeColor; }
    QColor thematicBreak() const override { return thematicBreakColor; }
    QColor listItemPrefix() const override { return listItemPrefixColor; }
    QColor codeBlockBackground() const override { return codeBlockBackgroundColor; }

    // Public and non-const: a caller may replace any colour after construction.
    QColor heading1Color, heading2Color, heading3Color, heading4Color, heading5Color, heading6Color;
    QColor bodyColor, codeColor, linkColor, quoteColor, quoteStripeColor, thematicBreakColor;
    QColor listItemPrefixColor, codeBlockBackgroundColor;
};

// Nine fixed fonts; there are no default fonts.
struct StaticFontCollection : FontCollection {
    // Fonts are taken by value and moved into the fields.
    StaticFontCollection(platform::Font heading1, platform::Font heading2, platform::Font heading3,
                         platform::Font heading4, platform::Font heading5, platform::Font heading6,
                         platform::Font body, platform::Font code, platform::Font listItemPrefix);

    platform::Font heading1() const override { return heading1Font; }
    platform::Font heading2() const override { return heading2Font; }
    platform::Font heading3() const override { return heading3Font; }
    platform::Font heading4() const override { return heading4Font; }
    platform::Font heading5() const override { return heading5Font; }
    platform::Font heading6() const override { return heading6Font; }
    platform::Font body() const override { return bodyFont; }
    platform::Font code() const override { return codeFont; }
    platform::Font listItemPrefix() const override { return listItemPrefixFont; }

    // Public like the colour fields, so fonts can be replaced after construction.
    platform::Font heading1Font, heading2Font, heading3Font, heading4Font, heading5Font, heading6Font;
    platform::Font bodyFont, codeFont, listItemPrefixFont;
};

// Eight paragraph styles with defaults: the six headings share one style with
// 8 points of spacing after; the body has 8 before, 8 after and 8 between
// lines; code has 8 before and 8 after. Everything else is the platform's default.
struct StaticParagraphStyleCollection : ParagraphStyleCollection {
    // Takes no arguments; other values are set through the public fields afterwards.
    StaticParagraphStyleCollection();

    platform::ParagraphStyle heading1() const override { return heading1Style; }
    platform::ParagraphStyle heading2() const override { return heading2Style; }
    platform::ParagraphStyle heading3() const override { return heading3Style; }
    platform::ParagraphStyle heading4() const override { return heading4Style; }
    platform::ParagraphStyle heading5() const override { return heading5Style; }
    platform::ParagraphStyle heading6() const override { return heading6Style; }
    platform::ParagraphStyle body() const override { return bodyStyle; }
    platform::ParagraphStyle code() const override { return codeStyle; }

    // heading1Style must stay declared first, because the constructor copies it into the five
    // after it.
    platform::ParagraphStyle heading1Style, heading2Style, heading3Style, heading4Style, heading5Style,
        heading6Style;
    platform::ParagraphStyle bodyStyle, codeStyle;

    // The style the six heading slots start with.
    static platform::ParagraphStyle defaultHeadingStyle();
};

}  // namespace loom
