/*
 * Checks how pieces are composed into styled attributed text: separators only between pieces, the
 * base style and overrides, the trailing kern moved aside on a final piece and put back when more
 * follows, image attachments, and tagged text. Most tests build text through composed, joined or
 * Piece::styled, then read single attributes by UTF-16 index through the helpers below, so
 * expectations hold per unit rather than per run.
 */
#include <gtest/gtest.h>

#include "Damask/AttributeKeys.h"
#include "Damask/Composable.h"
#include "Damask/Tab.h"
#include "Damask/XMLStyleRule.h"
#include "DamaskTestSupport.h"

namespace damask {
namespace {

using namespace damask::testing;

// Tracking of two points shows up as a kern value of 2.0 on each styled unit, which the kern tests
// compare against.
const StringStyle kTracked{Part::tracking(Tracking::point(2))};

const AttributeValue* kernAt(const AttributedString& text, qsizetype index) {
    return text.attribute(attribute::kKern, index);
}
// Reads the key under which a moved-aside trailing kern is kept, so a test can tell a dropped kern
// from one held for restoring.
const AttributeValue* removedKernAt(const AttributedString& text, qsizetype index) {
    return text.attribute(removedKernAttribute(), index);
}

TEST(Composition, EmptyListGivesEmptyText) {
    EXPECT_TRUE(composed({}, StringStyle()).isEmpty());
    EXPECT_TRUE(composed({}, StringStyle(), Piece(", ")).isEmpty());
}

// With three pieces and ", " only two separators appear; a single piece gets none at all.
TEST(Composition, SeparatorsStandOnlyBetweenPieces) {
    EXPECT_EQ(composed({"a", "b", "c"}, StringStyle(), Piece(", ")).string(), QStringLiteral("a, b, c"));
    EXPECT_EQ(joined({"a", Special::emDash, "b"}).string(), QStringLiteral("a") + QChar(0x2014) + "b");
    EXPECT_EQ(composed({"only"}, StringStyle(), Piece("|")).string(), QStringLiteral("only"));
}

TEST(Composition, PiecesTakeTheBaseStyle) {
    const AttributedString text = composed({"a", Special::enDash}, StringStyle{Part::color(kRed)});
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0].attributes,
              (platform::AttributeDictionary{{attribute::kForegroundColor, kRed}}));
}

TEST(Composition, TrailingKernIsMovedAsideOnTheLastPiece) {
    // With the third argument true, only the last unit (index 2) loses its kern, which moves under
    // the removed key; index 1 keeps 2.0.
    const AttributedString alone = Piece("abc").styled(kTracked, {}, true);
    EXPECT_EQ(kernAt(alone, 2), nullptr);
    ASSERT_NE(removedKernAt(alone, 2), nullptr);
    EXPECT_EQ(*removedKernAt(alone, 2), AttributeValue(2.0));
    EXPECT_EQ(*kernAt(alone, 1), AttributeValue(2.0));

    // With the argument false the kern stays on the last unit and nothing is moved aside.
    const AttributedString kept = Piece("abc").styled(kTracked, {}, false);
    EXPECT_EQ(*kernAt(kept, 2), AttributeValue(2.0));
    EXPECT_EQ(removedKernAt(kept, 2), nullptr);

    // Composing a lone piece treats it as last, so its final kern goes too.
    const AttributedString composedAlone = composed({"abc"}, kTracked);
    EXPECT_EQ(kernAt(composedAlone, 2), nullptr);
}

TEST(Composition, RemovedKernIsRestoredWhenSomethingFollows) {
    const AttributedString earlier = Piece("ab").styled(kTracked, {}, true);
    ASSERT_NE(removedKernAt(earlier, 1), nullptr);
    // Once "c" follows, the kern held aside at index 1 is put back as a real kern and the removed
    // key is cleared.
    const AttributedString later = composed({earlier, "c"}, StringStyle());
    EXPECT_EQ(later.string(), QStringLiteral("abc"));
    ASSERT_NE(kernAt(later, 1), nullptr);
    EXPECT_EQ(*kernAt(later, 1), AttributeValue(2.0));
    EXPECT_EQ(removedKernAt(later, 1), nullptr);
}

// A special character keeps its kern even when it ends the text, and a tab spacer or image coming
// after "a" leaves the kern on "a" in place.
TEST(Composition, SpecialKeepsItsKernAndImagesOrTabsLeaveKernAlone) {
    const AttributedString special = composed({Special::emDash}, kTracked);
    EXPECT_EQ(*kernAt(special, 0), AttributeValue(2.0));

    const AttributedString tab = composed({"a", Tab::spacer(3)}, kTracked);
    EXPECT_EQ(*kernAt(tab, 1), AttributeValue(2.0));

    const AttributedString image =
        composed({"a", platform::Image::fromPixels(QImage(2, 2, QImage::Format_ARGB32))}, kTracked);
    EXPECT_EQ(*kernAt(image, 1), AttributeValue(2.0));
}

// The flag is two regional indicators, four UTF-16 units at indices 1 to 4; every one of them must
// lose its kern, not just the final unit, while "a" at index 0 keeps it.
TEST(Composition, KernStepsCoverTheWholeLastCharacter) {
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
    ASSERT_EQ(flag.size(), 4);
    const AttributedString text = Piece(QStringLiteral("a") + flag).styled(kTracked, {}, true);
    for (qsizetype i = 1; i <= 4; ++i) {
        EXPECT_EQ(kernAt(text, i), nullptr) << i;
        ASSERT_NE(removedKernAt(text, i), nullptr) << i;
    }
    EXPECT_NE(kernAt(text, 0), nullptr);
}

// The image becomes one object replacement character whose attachment carries the baseline offset
// in its bounds instead of as an attribute: offset 3 gives bounds (0, 3, 8, 6) for an 8 by 6
// image.
TEST(Composition, ImagesBecomeAttachmentsWithTheBaselineInTheirBounds) {
    QImage pixels(8, 6, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0, 0, 0, 255));
    // Passing true makes the black pixels take the style's red; the plain image below keeps them
    // black.
    const platform::Image templateImage = platform::Image::fromPixels(pixels, true);
    const StringStyle style{Part::baselineOffset(3), Part::color(kRed)};
    const AttributedString text = composed({templateImage}, style);
    ASSERT_EQ(text.string(), QString(QChar(0xFFFC)));
    const auto* attachment =
        platform::findAttributeOf<platform::TextAttachment>(text.attributes(0), attribute::kAttachment);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->bounds, QRectF(0, 3, 8, 6));
    EXPECT_EQ(text.attribute(attribute::kBaselineOffset, 0), nullptr);
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kRed));
    ASSERT_TRUE(attachment->image);
    EXPECT_EQ(attachment->image->pixels.pixelColor(2, 2), kRed);

    const platform::Image plain = platform::Image::fromPixels(pixels, false);
    const AttributedString plainText = composed({plain}, style);
    const auto* untinted =
        platform::findAttributeOf<platform::TextAttachment>(plainText.attributes(0), attribute::kAttachment);
    ASSERT_NE(untinted, nullptr);
    EXPECT_EQ(untinted->image->pixels.pixelColor(2, 2), QColor(0, 0, 0));
}

// Green set on "link" survives composing under a red base, which fills only the rest, so the runs
// split at index 4.
TEST(Composition, AttributedPiecesKeepTheirOwnAttributesOverTheBase) {
    AttributedString source(QStringLiteral("link text"));
    source.addAttribute(attribute::kForegroundColor, kGreen, {0, 4});
    const AttributedString text = composed({source}, StringStyle{Part::color(kRed)});
    EXPECT_EQ(runTexts(text), (QStringList{"link", " text"}));
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kGreen));
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 5), AttributeValue(kRed));
}

// The blue override beats the style's red, and lineSpacing is stored as a paragraph style; among
// parts of one kind the later one, green, wins.
TEST(Composition, OverridesWinOverTheGivenStyle) {
    const AttributedString text =
        Piece("x").styled(StringStyle{Part::color(kRed), Part::lineSpacing(1)}, {Part::color(kBlue)}, true);
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kBlue));
    EXPECT_NE(text.attribute(attribute::kParagraphStyle, 0), nullptr);
    EXPECT_EQ(Piece("x").styledWithParts({Part::color(kRed), Part::color(kGreen)}, false),
              AttributedString("x", {{attribute::kForegroundColor, kGreen}}));
    EXPECT_EQ(Piece("plain").attributedString(), AttributedString("plain"));
}

// Every unit ends blue, so runs split only at the link's end, which stays on "see" alone; an empty
// text stays empty.
TEST(Composition, StylingWholeTextReplacesOnlyWhatTheStyleSets) {
    const QUrl url("https://example.org");
    AttributedString text(QStringLiteral("see the rest"));
    text.addAttribute(attribute::kLink, url, {0, 3});
    text.addAttribute(attribute::kForegroundColor, kGreen, {4, 3});
    const AttributedString result = styled(text, StringStyle{Part::color(kGreen)}, {Part::color(kBlue)});
    EXPECT_EQ(result.string(), text.string());
    EXPECT_EQ(runTexts(result), (QStringList{"see", " the rest"}));
    EXPECT_EQ(*result.attribute(attribute::kLink, 0), AttributeValue(url));
    EXPECT_EQ(result.attribute(attribute::kLink, 4), nullptr);
    for (qsizetype i = 0; i < result.length(); ++i) {
        EXPECT_EQ(*result.attribute(attribute::kForegroundColor, i), AttributeValue(kBlue));
    }
    EXPECT_TRUE(styled(AttributedString(), StringStyle{Part::color(kRed)}).isEmpty());
}

// Even with an empty rule list the xml style turns the tab tag into a real tab character.
TEST(Composition, TaggedTextPiecesAreParsedUnderAnXmlStyle) {
    const StringStyle style{Part::xmlRules({}), Part::color(kRed)};
    EXPECT_EQ(Piece("a<DMK:tab/>b").styled(style, {}, true).string(), QStringLiteral("a\tb"));
}

}  // namespace
}  // namespace damask
