/*
 * Tests Styles, the shared source of the body, bold and node title fonts, the base font size kept
 * under "baseFontSize" in user defaults, and the attribute sets for body text and links, whose
 * colours follow the application palette. Styles::shared() and UserDefaults are process-wide, so
 * the fixture clears the stored size, the font colour and the font cache around each test, and
 * restores the default palette afterwards.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>

#include "Application/Editor/NamedColors.h"
#include "Application/Editor/Styles.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/CursorAttribute.h"
#include "Platform/Text/UnderlineStyle.h"

namespace {

using platform::Font;
using scrivloom::Styles;

class StylesTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        QGuiApplication::setPalette(QPalette());
    }
    static void reset() {
        platform::UserDefaults::standard().removeObject("baseFontSize");
        Styles::shared().fontColor.reset();
        // The cache is cleared last, so the next font() is built from the setting as it now
        // stands.
        Styles::shared().clearFontCache();
    }
};

// fontName keeps the requested name, while QFontInfo reports the family actually drawn on this
// system.
TEST_F(StylesTest, TheBodyFontIsMenloAtSixteenPointsDrawnWithDejaVuSansMono) {
    const Font& font = Styles::shared().font();
    EXPECT_EQ(font.fontName(), QStringLiteral("Menlo-Regular"));
    EXPECT_EQ(font.pointSize(), 16);
    EXPECT_FALSE(font.isBold());
    EXPECT_EQ(QFontInfo(font.toQFont()).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(&Styles::shared(), &Styles::shared());
    // The same address twice shows that font() hands back a cached object.
    EXPECT_EQ(&Styles::shared().font(), &font) << "the font is cached";
}

TEST_F(StylesTest, TheBoldFontIsTheBodyFontWithTheBoldTrait) {
    const Font& bold = Styles::shared().boldFont();
    EXPECT_TRUE(bold.isBold());
    EXPECT_EQ(bold.fontName(), QStringLiteral("Menlo-Bold"));
    EXPECT_EQ(bold.pointSize(), Styles::shared().font().pointSize());
    EXPECT_EQ(bold.families(), Styles::shared().font().families());
    EXPECT_TRUE(QFontInfo(bold.toQFont()).bold());
}

TEST_F(StylesTest, ABodyFontWithoutABoldFaceIsItsOwnBoldFont) {
    // A local Styles, so changing fontName leaves the shared one untouched. A family that does not
    // exist gets no bold face, so boldFont() equals font().
    Styles styles;
    styles.fontName = QStringLiteral("No Such Family Anywhere-Regular");
    EXPECT_EQ(styles.boldFont(), styles.font());
    EXPECT_FALSE(styles.boldFont().isBold());
}

TEST_F(StylesTest, TheNodeTitleFontIsGillSansAtFourteenPointsDrawnWithAHumanistSans) {
    const Font& title = Styles::shared().nodeTitleFont();
    EXPECT_EQ(title.fontName(), QStringLiteral("Gill Sans"));
    EXPECT_EQ(title.pointSize(), 14);
    EXPECT_EQ(QFontInfo(title.toQFont()).family(), QStringLiteral("Noto Sans"));
}

TEST_F(StylesTest, TheBaseSizeSetterStoresAtLeastSixAndZeroRestoresTheDefault) {
    struct Case {
        double set;
        std::optional<double> stored;
        double pointSize;
    };
    // Each case is the value set, the value stored (nullopt means the key is removed), and the
    // resulting size. Both 3 and -4 are raised to 6, and 0 removes the key, bringing back the
    // default 16.
    const Case cases[] = {{3, 6.0, 6}, {6, 6.0, 6}, {20, 20.0, 20}, {-4, 6.0, 6}, {0, std::nullopt, 16}};
    for (const Case& c : cases) {
        Styles::shared().setBaseFontSize(c.set);
        const auto stored = platform::UserDefaults::standard().objectForKey("baseFontSize");
        EXPECT_EQ(stored.has_value(), c.stored.has_value()) << c.set;
        if (c.stored) {
            EXPECT_EQ(platform::UserDefaults::standard().doubleForKey("baseFontSize"), *c.stored) << c.set;
        }
        EXPECT_EQ(Styles::shared().font().pointSize(), c.pointSize) << c.set;
        EXPECT_EQ(Styles::shared().boldFont().pointSize(), c.pointSize) << c.set;
    }
}

TEST_F(StylesTest, StoredSizesAreReadWithTheFloorAndTheDefault) {
    struct Case {
        platform::PlistValue stored;
        double pointSize;
    };
    const Case cases[] = {{platform::PlistValue(3), 6},
                          {platform::PlistValue(0), 16},
                          {platform::PlistValue("18"), 18},
                          {platform::PlistValue(12.5), 12.5}};
    for (const Case& c : cases) {
        // Writing the setting directly bypasses setBaseFontSize, so the cache must be cleared for
        // font() to read it. A stored 3 reads as 6, 0 as the default 16, the string "18" as 18,
        // and 12.5 stays fractional.
        platform::UserDefaults::standard().setValue(c.stored, "baseFontSize");
        Styles::shared().clearFontCache();
        EXPECT_EQ(Styles::shared().font().pointSize(), c.pointSize);
    }
}

TEST_F(StylesTest, ANewSizeRemakesTheBodyFontsButNotTheNodeTitleFont) {
    // The title is copied before its name is changed. An equal font afterwards shows that
    // setBaseFontSize did not rebuild the title font.
    const Font title = Styles::shared().nodeTitleFont();
    Styles::shared().nodeTitleFontName = QStringLiteral("DejaVu Serif");
    Styles::shared().setBaseFontSize(24);
    EXPECT_EQ(Styles::shared().font().pointSize(), 24);
    EXPECT_EQ(Styles::shared().nodeTitleFont(), title);
    // The fixture does not reset nodeTitleFontName, so it is restored here.
    Styles::shared().nodeTitleFontName = QStringLiteral("Gill Sans");
}

TEST_F(StylesTest, DefaultAttributesHoldTheBodyFontAndTheTextColour) {
    auto attributes = Styles::shared().defaultAttributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(*platform::findAttributeOf<Font>(attributes, platform::attribute::kFont),
              Styles::shared().font());
    // With fontColor unset, the text colour is the palette's Text colour; setting fontColor
    // replaces it.
    EXPECT_EQ(*platform::findAttributeOf<QColor>(attributes, platform::attribute::kForegroundColor),
              QGuiApplication::palette().color(QPalette::Text));

    Styles::shared().fontColor = QColor(Qt::darkGreen);
    attributes = Styles::shared().defaultAttributes();
    EXPECT_EQ(*platform::findAttributeOf<QColor>(attributes, platform::attribute::kForegroundColor),
              QColor(Qt::darkGreen));
}

TEST_F(StylesTest, LinkAttributesAreTheLinkColourASingleUnderlineAndAPointingHand) {
    const auto attributes = Styles::shared().linkAttributes();
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(*platform::findAttributeOf<QColor>(attributes, platform::attribute::kForegroundColor),
              *scrivloom::namedColor(QStringLiteral("WikiLink")));
    EXPECT_EQ(platform::findAttribute(attributes, platform::attribute::kUnderlineStyle)->integer(),
              platform::underline::kSingle);
    EXPECT_EQ(platform::findAttribute(attributes, platform::attribute::kCursor)->integer(),
              platform::cursor::kPointingHand);
}

// An unknown colour name gives nullopt.
TEST_F(StylesTest, ColoursFollowTheAppearanceInForceWhenAsked) {
    EXPECT_FALSE(scrivloom::namedColor(QStringLiteral("NoSuchColour")).has_value());

    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    QGuiApplication::setPalette(light);
    EXPECT_FALSE(scrivloom::isDarkAppearance());
    const QColor lightLink = *scrivloom::namedColor(QStringLiteral("WikiLink"));
    EXPECT_EQ(scrivloom::textColor(), QColor(Qt::black));

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(scrivloom::isDarkAppearance());
    const QColor darkLink = *scrivloom::namedColor(QStringLiteral("WikiLink"));
    EXPECT_NE(darkLink, lightLink);
    // The dark palette's link colour must be lighter than the light one's.
    EXPECT_GT(darkLink.lightness(), lightLink.lightness()) << "a link must stay readable on a dark window";
    // fontColor was reset by the fixture, so the default attributes take the dark palette's Text
    // colour, 0xEEEEEE.
    const auto attributes = Styles::shared().defaultAttributes();
    EXPECT_EQ(*platform::findAttributeOf<QColor>(attributes, platform::attribute::kForegroundColor),
              QColor(0xEE, 0xEE, 0xEE));
}

}  // namespace
