/*
 * Builds a LoomStylerConfiguration from fixed font names, colours and spacings, with every font
 * size scaled from `bodySize`.
 */
#include "Loom/LoomDefaultStyle.h"

namespace loom {

LoomStylerConfiguration defaultStylerConfiguration(double bodySize) {
    const QString sans = QStringLiteral("Helvetica");
    const QString bold = QStringLiteral("Helvetica-Bold");
    // The nine fonts are matched to the collection's constructor by position, so their order
    // decides which role each one fills. With a bodySize of 14, the first four are 28, 22.4, 18.9
    // and 16.1 points, and Menlo is 12.6.
    auto fonts = std::make_shared<StaticFontCollection>(
        platform::Font(bold, bodySize * 2), platform::Font(bold, bodySize * 1.6),
        platform::Font(bold, bodySize * 1.35), platform::Font(bold, bodySize * 1.15),
        platform::Font(bold, bodySize), platform::Font(bold, bodySize), platform::Font(sans, bodySize),
        platform::Font(QStringLiteral("Menlo"), bodySize * 0.9), platform::Font(sans, bodySize));
    const QColor text(0x22, 0x22, 0x22);
    const QColor muted(0x66, 0x66, 0x66);
    // The fourteen colours are also matched by position, so an added or reordered argument shifts
    // every colour after it.
    auto colors = std::make_shared<StaticColorCollection>(
        text, text, text, text, text, muted, text, QColor(0x7a, 0x2e, 0x8e), QColor(0x06, 0x45, 0xad), muted,
        QColor(0xcc, 0xcc, 0xcc), QColor(0xcc, 0xcc, 0xcc), muted, QColor(0xf4, 0xf4, 0xf4));
    // Each option struct is filled by position, so its field order decides where each number
    // lands.
    return LoomStylerConfiguration{fonts,
                                   colors,
                                   std::make_shared<StaticParagraphStyleCollection>(),
                                   ListItemOptions{2, 8, 4, 4},
                                   QuoteStripeOptions{3, 9},
                                   ThematicBreakOptions{1, 0},
                                   CodeBlockOptions{8}};
}

}  // namespace loom
