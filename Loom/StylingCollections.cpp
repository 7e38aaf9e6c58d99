/*
 * Builds the static collections. The colour and font collections store exactly what they are
 * given, with fonts moved into place. The paragraph-style collection starts from fixed spacing
 * values.
 */
#include "Loom/StylingCollections.h"

namespace loom {

StaticColorCollection::StaticColorCollection(QColor heading1, QColor heading2, QColor heading3,
                                             QColor heading4, QColor heading5, QColor heading6, QColor body,
                                             QColor code, QColor link, QColor quote, QColor quoteStripe,
                                             QColor thematicBreak, QColor listItemPrefix,
                                             QColor codeBlockBackground)
    : heading1Color(heading1),
      heading2Color(heading2),
      heading3Color(heading3),
      heading4Color(heading4),
      heading5Color(heading5),
      heading6Color(heading6),
      bodyColor(body),
      codeColor(code),
      linkColor(link),
      quoteColor(quote),
      quoteStripeColor(quoteStripe),
      thematicBreakColor(thematicBreak),
      listItemPrefixColor(listItemPrefix),
      codeBlockBackgroundColor(codeBlockBackground) {}

StaticFontCollection::StaticFontCollection(platform::Font heading1, platform::Font heading2,
                                           platform::Font heading3, platform::Font heading4,
                                           platform::Font heading5, platform::Font heading6,
                                           platform::Font body, platform::Font code,
                                           platform::Font listItemPrefix)
    : heading1Font(std::move(heading1)),
      heading2Font(std::move(heading2)),
      heading3Font(std::move(heading3)),
      heading4Font(std::move(heading4)),
      heading5Font(std::move(heading5)),
      heading6Font(std::move(heading6)),
      bodyFont(std::move(body)),
      codeFont(std::move(code)),
      listItemPrefixFont(std::move(listItemPrefix)) {}

// Sets only the spacing after; every other field keeps the default of a fresh ParagraphStyle.
platform::ParagraphStyle StaticParagraphStyleCollection::defaultHeadingStyle() {
    platform::ParagraphStyle style;
    style.paragraphSpacing = 8;
    return style;
}

// Headings two to six are copied from heading1Style, which must already be built. It is declared
// before them, and members are initialised in declaration order, so reordering the fields would
// copy an uninitialised style. The six are separate copies, so a later change to one leaves the
// others alone.
StaticParagraphStyleCollection::StaticParagraphStyleCollection()
    : heading1Style(defaultHeadingStyle()),
      heading2Style(heading1Style),
      heading3Style(heading1Style),
      heading4Style(heading1Style),
      heading5Style(heading1Style),
      heading6Style(heading1Style) {
    // bodyStyle and codeStyle start default-constructed and are adjusted here; code gets no line
    // spacing.
    bodyStyle.paragraphSpacingBefore = 8;
    bodyStyle.paragraphSpacing = 8;
    bodyStyle.lineSpacing = 8;
    codeStyle.paragraphSpacingBefore = 8;
    codeStyle.paragraphSpacing = 8;
}

}  // namespace loom
