/*
 * Renders styled text into a white 300 by 60 image with QPainter and checks the resulting pixels,
 * so these tests exercise real font rendering and not only attribute values. The helpers find the
 * bounding box of non-white pixels, count pixels darker than a grey threshold inside an area, and
 * pick the darkest pixel. Each test styles a string, draws it with platform::drawAttributedString
 * into a fixed rectangle, and compares the result with a second drawing, an expected geometry or
 * an expected colour.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <optional>

#include "Damask/Composable.h"
#include "Damask/XMLStyleRule.h"
#include "Platform/Text/AttributedTextLayout.h"

namespace damask {
namespace {

using Part = StringStyle::Part;

// Every drawing starts from an all-white canvas, so any pixel that is not exactly white counts as
// ink.
QImage blankImage() {
    QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The bounding box of pixels that are not white.
QRect inkBounds(const QImage& image) {
    // A default QRect is empty, so an untouched image gives an empty rectangle, which the tests
    // assert against; each union grows the box to cover one more pixel.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// Both edges of area are inclusive, matching QRect::right and bottom. A pixel counts only when its
// grey value is strictly below threshold, so 128 counts the darker half.
int darkPixels(const QImage& image, const QRect& area, int threshold) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < threshold) {
                ++count;
            }
        }
    }
    return count;
}

TEST(Drawing, PaletteRowShowsTheMatchInBold) {
    const platform::Font menlo("Menlo-Regular", 16);
    const StringStyle row{
        Part::font(menlo), Part::color(Qt::black),
        Part::xmlRules({XMLStyleRule::style("path", StringStyle{}),
                        XMLStyleRule::style("query", StringStyle{Part::emphasis(Emphasis::bold())}),
                        XMLStyleRule::style("parent", StringStyle{Part::color(Qt::gray)})})};
    // The XML tags are stripped, leaving three runs: "Trim ", then "White" from the query element,
    // then "space".
    const platform::AttributedString text =
        Piece("<path>Trim <query>White</query>space</path>").styled(row, {}, true);
    ASSERT_EQ(text.string(), QStringLiteral("Trim Whitespace"));
    ASSERT_EQ(text.runs().size(), 3u);
    const auto* bold = text.runs()[1].attributes.at(platform::attribute::kFont).get<platform::Font>();
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->isBold());

    QImage image = blankImage();
    {
        QPainter painter(&image);
        platform::drawAttributedString(painter, text, QRectF(10, 10, 280, 40));
    }
    const QRect ink = inkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    // The text must stay inside the drawing rectangle and start within 10 points of its left edge,
    // so it is laid out from the left.
    EXPECT_TRUE(QRect(10, 10, 280, 40).contains(ink));
    EXPECT_LT(ink.left(), 20);

    // The same row without the bold rule draws fewer dark pixels in the matched word.
    const StringStyle plainRow{Part::font(menlo), Part::color(Qt::black)};
    QImage plain = blankImage();
    {
        QPainter painter(&plain);
        platform::drawAttributedString(painter, Piece("Trim Whitespace").styled(plainRow, {}, true),
                                       QRectF(10, 10, 280, 40));
    }
    // Monospaced: "White" covers characters 5 to 9 in both images.
    const double advance = QFontMetricsF(menlo.toQFont(), &image).horizontalAdvance(QStringLiteral("Trim "));
    // In a monospaced face "Trim " and "White" both span five characters, so the advance of "Trim
    // " gives both the word's offset from the left edge and its width.
    const QRect word(10 + static_cast<int>(advance), 10, static_cast<int>(advance), 40);
    // Bold strokes are thicker, so the same box holds more pixels darker than 128.
    EXPECT_GT(darkPixels(image, word, 128), darkPixels(plain, word, 128));
}

TEST(Drawing, NodeTitleIsCentred) {
    const StringStyle title{Part::font(platform::Font("Gill Sans", 14)), Part::color(Qt::black),
                            Part::alignment(platform::TextAlignment::center)};
    const platform::AttributedString text = styled(platform::AttributedString("Sort Lines"), title);
    QImage image = blankImage();
    {
        QPainter painter(&image);
        platform::drawAttributedString(painter, text, QRectF(0, 5, 300, 50));
    }
    const QRect ink = inkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.top(), 5);
    const int leftMargin = ink.left();
    // QRect::right is inclusive, hence the minus one: ink that ends in the last column gives a
    // right margin of 0.
    const int rightMargin = image.width() - 1 - ink.right();
    // A left margin above 60 rules out left alignment, and margins equal within 4 pixels mean the
    // title is centred.
    EXPECT_GT(leftMargin, 60);
    EXPECT_NEAR(leftMargin, rightMargin, 4);
}

// The colour of the most covered pixel: the text's ink.
QColor inkColor(const QImage& image) {
    // Starting from white means a blank image returns white. Only strictly darker pixels replace
    // the current one, so on a tie the first pixel found in row-major order wins.
    QColor ink(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.lightness() < ink.lightness()) {
                ink = pixel;
            }
        }
    }
    return ink;
}

TEST(Drawing, TextWithoutAColourOfItsOwnTakesThePaintersPen) {
    const platform::Font font("Helvetica-Bold", 20);
    struct Case {
        std::optional<QColor> own;
        QColor pen;
        QColor ink;
    };
    const Case cases[] = {
        {std::nullopt, Qt::darkRed, Qt::darkRed},
        {std::nullopt, Qt::black, Qt::black},
        {QColor(Qt::darkBlue), Qt::darkRed, Qt::darkBlue},
    };
    for (const Case& test : cases) {
        const StringStyle style =
            test.own ? StringStyle{Part::font(font), Part::color(*test.own)} : StringStyle{Part::font(font)};
        QImage image = blankImage();
        {
            QPainter painter(&image);
            painter.setPen(test.pen);
            platform::drawAttributedString(painter, styled(platform::AttributedString("Sort Lines"), style),
                                           QRectF(10, 10, 280, 40));
        }
        const QColor ink = inkColor(image);
        // Antialiasing and rounding shift the darkest pixel slightly, so the channel differences
        // may add up to 24.
        EXPECT_LE(std::abs(ink.red() - test.ink.red()) + std::abs(ink.green() - test.ink.green()) +
                      std::abs(ink.blue() - test.ink.blue()),
                  24)
            << ink.name().toStdString() << " for " << test.ink.name().toStdString();
    }
}

}  // namespace
}  // namespace damask
