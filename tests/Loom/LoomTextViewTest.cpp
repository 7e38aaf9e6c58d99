/*
 * Exercises LoomTextView, which turns Markdown written with setString into styled text storage and
 * a QTextDocument, and the bridge function that turns a paragraph style into a block format. The
 * tests check that writing text already shown does not re-render, that the shown text written back
 * is rendered as new Markdown, that a new styler applies only at the next render, and that
 * document positions equal storage indices. Layout-dependent tests resize and show the view before
 * measuring, since line positions exist only once blocks are laid out. Painting is checked by
 * scanning rendered pixels for the test configuration's distinct colours.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "Loom/LoomTextView.h"
#include "Loom/TextDocumentBridge.h"
#include "tests/Loom/LoomTestSupport.h"

namespace loom {
namespace {

using namespace loom::testing;

// A styler that styles like LoomStyler and counts the documents it styled.
class CountingStyler : public LoomStyler {
public:
    using LoomStyler::LoomStyler;
    // Raised once per styleDocument call, which the tests read as one render per document.
    int documents = 0;
    void styleDocument(AttributedString& text) override {
        ++documents;
        LoomStyler::styleDocument(text);
    }
};

TEST(LoomTextView, WritingTheSameStringTwiceRendersOnce) {
    auto styler = std::make_shared<CountingStyler>(testConfiguration());
    LoomTextView view(styler);
    view.setString(QStringLiteral("# Title\n\n*text*"));
    view.setString(QStringLiteral("# Title\n\n*text*"));
    // The second, identical write is skipped, so only one document was styled.
    EXPECT_EQ(styler->documents, 1);
    // The heading and the paragraph come out separated by U+2029, not by the Markdown's blank
    // line.
    EXPECT_EQ(view.string(), u"Title\u2029text"_qs);
    // The text shown is other Markdown than the text written: it is rendered
    // once, however often it is written.
    view.setString(view.string());
    view.setString(view.string());
    // Count goes from 1 to 2: the first write of the shown text renders it, and the second is
    // recognised as already shown.
    EXPECT_EQ(styler->documents, 2);
}

TEST(LoomTextView, WritingTheTextShownAsNewMarkdownRendersIt) {
    struct Case {
        QString first;
        QString second;
    };
    // Each pair is Markdown and the plain text it renders to, so the second write equals the text
    // shown; it must be rendered again as Markdown, which drops the heading or emphasis font.
    const std::vector<Case> cases = {{"# Title", "Title"}, {"*a*", "a"}};
    // Name, size and traits: what tells a heading or an emphasis from body text.
    const auto fontAtStart = [](const LoomTextView& view) {
        const platform::Font* font =
            platform::findAttributeOf<platform::Font>(view.textStorage().attributes(0), attribute::kFont);
        // Empty when index 0 carries no font; the symbolic traits tell bold and italic apart where
        // name and size would not.
        return font ? QStringLiteral("%1 %2 %3")
                          .arg(font->fontName())
                          .arg(font->pointSize())
                          .arg(font->symbolicTraits())
                    : QString();
    };
    for (const Case& c : cases) {
        LoomTextView view(std::make_shared<LoomStyler>(testConfiguration()));
        view.setString(c.first);
        const QString firstFont = fontAtStart(view);
        view.setString(c.second);
        LoomTextView fresh(std::make_shared<LoomStyler>(testConfiguration()));
        fresh.setString(c.second);
        EXPECT_EQ(view.string(), c.second);
        EXPECT_NE(fontAtStart(view), firstFont) << c.second.toStdString();
        // Comparing with a fresh view checks that the re-render equals rendering the same string
        // from scratch, not merely that the font changed.
        EXPECT_EQ(fontAtStart(view), fontAtStart(fresh)) << c.second.toStdString();
    }
}

TEST(LoomTextView, WritingAnEmptyStringLeavesTheStorageEmpty) {
    LoomTextView view(std::make_shared<LoomStyler>(testConfiguration()));
    view.setString(QStringLiteral("something"));
    // A null QString empties both the storage and the document's plain text, even after earlier
    // content.
    view.setString(QString());
    EXPECT_TRUE(view.textStorage().isEmpty());
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

TEST(LoomTextView, ANewStylerTakesEffectAtTheNextRender) {
    auto first = std::make_shared<CountingStyler>(testConfiguration());
    LoomTextView view(first);
    view.setString(QStringLiteral("`code`"));
    LoomStylerConfiguration configuration = testConfiguration();
    configuration.colors = std::make_shared<StaticColorCollection>(
        kHeading1, kHeading2, kHeading3, kHeading4, kHeading5, kHeading6, kBody, QColor(Qt::red), kLink,
        kQuote, kQuoteStripe, kThematicBreak, kPrefix, kCodeBackground);
    auto second = std::make_shared<CountingStyler>(configuration);
    view.setStyler(second);
    const auto colour = [&] {
        return *platform::findAttributeOf<QColor>(view.textStorage().attributes(0),
                                                  attribute::kForegroundColor);
    };
    // Still the first styler's code colour: setStyler alone does not restyle what is shown.
    EXPECT_EQ(colour(), kCode);
    // The test expects no value back from render(), after which the code span carries the second
    // styler's red.
    EXPECT_FALSE(view.render().has_value());
    EXPECT_EQ(colour(), QColor(Qt::red));
    EXPECT_EQ(view.string(), QStringLiteral("code"));
    view.setString(QStringLiteral("`other`"));
    // The second styler styled two documents, the render() and the new setString, while the first
    // styled only the initial one.
    EXPECT_EQ(second->documents, 2);
    EXPECT_EQ(first->documents, 1);
}

TEST(LoomTextView, LinksKeepTheStylersColourInTheDocument) {
    LoomTextView view(std::make_shared<LoomStyler>(testConfiguration()));
    view.setString(QStringLiteral("[go](http://x.test/)"));
    // The first fragment of the first block is the link text "go", whose character format must
    // carry both colour and target.
    const QTextCharFormat format = view.document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(format.foreground().color(), kLink);
    EXPECT_EQ(format.anchorHref(), QStringLiteral("http://x.test/"));
}

TEST(LoomTextView, DocumentPositionsAreStorageIndices) {
    LoomTextView view(std::make_shared<LoomStyler>(testConfiguration()));
    view.setString(QStringLiteral("para\n\n```\na\nb\n```\n\n---\n\n- item"));
    // characterCount includes the document's final paragraph separator, hence the minus one.
    EXPECT_EQ(view.document()->characterCount() - 1, view.textStorage().length());
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        // Compares the first character of each block with the storage character at the block's
        // position; left(block.length() > 1) takes nothing for a block of length 1, which holds
        // only its separator, so both sides are empty there.
        EXPECT_EQ(block.text().left(1),
                  view.textStorage().string().mid(block.position(), 1).left(block.length() > 1));
    }
}

TEST(LoomTextView, PaintsCodeBackgroundsQuoteStripesAndDebugOutlines) {
    const QString markdown = QStringLiteral("> quoted\n\n```\ncode\n```\n");
    const auto paint = [&](LoomTextView& view) {
        view.resize(400, 300);
        view.setString(markdown);
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // QWidget::render paints the widget into the image; it is a different call from the view's
        // own render(), which restyles.
        view.render(&image);
        return image;
    };
    const auto has = [](const QImage& image, QColor colour) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    };
    LoomTextView plain(std::make_shared<LoomStyler>(testConfiguration()));
    const QImage plainImage = paint(plain);
    EXPECT_TRUE(has(plainImage, kCodeBackground));
    EXPECT_TRUE(has(plainImage, kQuoteStripe));
    // Red must be absent from the plain view and both red and blue present in the debug view,
    // which draws outlines the plain view does not.
    EXPECT_FALSE(has(plainImage, QColor(Qt::red)));
    LoomDebugTextView debug(std::make_shared<LoomStyler>(testConfiguration()));
    const QImage debugImage = paint(debug);
    EXPECT_TRUE(has(debugImage, QColor(Qt::red)));
    EXPECT_TRUE(has(debugImage, QColor(Qt::blue)));
}

TEST(LoomTextView, QuoteStripesOfConsecutiveLinesJoin) {
    struct Case {
        const char* name;
        QString markdown;
        int width;
    };
    const std::vector<Case> cases = {
        {"wrapped paragraph", "> one two three four five six seven eight nine ten eleven twelve\n", 120},
        {"two paragraphs", "> first\n>\n> second\n", 400},
        {"nested quote", "> outer\n>\n> > inner one\n> >\n> > inner two\n>\n> outer again\n", 400},
    };
    for (const Case& c : cases) {
        LoomTextView view(std::make_shared<LoomStyler>(testConfiguration()));
        view.resize(c.width, 400);
        view.setString(c.markdown);
        view.show();
        // The whole storage range with a zero offset, so the stripe rectangles are in document
        // coordinates.
        const std::vector<FilledRect> stripes = quoteStripes(
            view.textStorage(), lineFragments(*view.document()), {0, view.textStorage().length()}, QPointF());
        // Grouped by x so that stripes at different depths are checked separately; within a
        // column, sorted by top, each stripe must begin where the one before it ends.
        std::map<double, std::vector<QRectF>> columns;
        for (const FilledRect& stripe : stripes) {
            columns[stripe.rect.x()].push_back(stripe.rect);
        }
        int joins = 0;
        for (auto& [x, rects] : columns) {
            std::sort(rects.begin(), rects.end(),
                      [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
            for (std::size_t i = 1; i < rects.size(); ++i, ++joins) {
                EXPECT_NEAR(rects[i - 1].bottom(), rects[i].top(), 1e-6) << c.name << " at x " << x;
            }
        }
        // At least one join per case, so a case that yields a single stripe per column cannot pass
        // vacuously.
        EXPECT_GT(joins, 0) << c.name;
    }
}

TEST(LoomTextView, ShowingTheViewLaysOutItsText) {
    LoomTextView view(std::make_shared<LoomStyler>(testConfiguration()));
    view.resize(400, 300);
    view.setString(QStringLiteral("# Title"));
    view.show();
    EXPECT_TRUE(view.isVisible());
    // A non-zero bounding height shows the layout ran once the view was shown.
    EXPECT_GT(view.document()->documentLayout()->blockBoundingRect(view.document()->begin()).height(), 0);
}

TEST(TextDocumentBridge, BlockFormatsCarryIndentsSpacingAndTabs) {
    platform::ParagraphStyle style;
    style.firstLineHeadIndent = 7;
    style.headIndent = 23;
    style.tailIndent = -8;
    style.paragraphSpacingBefore = 4;
    style.paragraphSpacing = 5;
    style.tabStops = {{platform::TextAlignment::left, 23}};
    // Worked numbers: leftMargin takes headIndent 23; textIndent is firstLineHeadIndent minus
    // headIndent, 7 - 23 = -16; tailIndent -8 becomes rightMargin 8; the tab stop at 23 comes out
    // at 16, that is 23 less the first-line indent of 7.
    const QTextBlockFormat format = blockFormat(style);
    EXPECT_DOUBLE_EQ(format.leftMargin(), 23);
    EXPECT_DOUBLE_EQ(format.textIndent(), -16);
    EXPECT_DOUBLE_EQ(format.rightMargin(), 8);
    EXPECT_DOUBLE_EQ(format.topMargin(), 4);
    EXPECT_DOUBLE_EQ(format.bottomMargin(), 5);
    ASSERT_EQ(format.tabPositions().size(), 1);
    EXPECT_DOUBLE_EQ(format.tabPositions().front().position, 16);
}

// Where the character at `position` of the document starts, in document
// coordinates; not a number while its block is not laid out.
double xOf(QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    const double blockX = document.documentLayout()->blockBoundingRect(block).x();
    const int inBlock = position - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    // lineForTextPosition gives an invalid line while the block is not laid out, and the NaN then
    // makes any EXPECT_NEAR on it fail.
    return line.isValid() ? blockX + line.cursorToX(inBlock) : std::nan("");
}

TEST(LoomTextView, AnItemsFirstLineTextLinesUpWithItsLaterParagraphs) {
    struct Case {
        const char* name;
        QString markdown;
    };
    // In storage the item's text follows its prefix and a tab; the text after the tab must start
    // at the same x as the continuation paragraph, here including an item nested in another list.
    const std::vector<Case> cases = {
        {"ordered", "1. first\n\n   second\n"},
        {"bullet", "- first\n\n  second\n"},
        {"bullet in ordered", "1. outer\n\n   - first\n\n     second\n"},
    };
    for (const Case& c : cases) {
        LoomTextView view(std::make_shared<LoomStyler>(testConfiguration()));
        view.resize(400, 300);
        view.setString(c.markdown);
        view.show();
        const QString text = view.textStorage().string();
        // Plus one skips the tab itself; if the text is not found, indexOf gives -1 and this gives
        // 0, which the ASSERT_GT below rejects.
        const int afterTab = text.indexOf(QStringLiteral("\tfirst")) + 1;
        const int second = text.indexOf(QStringLiteral("second"));
        ASSERT_GT(afterTab, 0) << c.name;
        ASSERT_GE(second, 0) << c.name;
        EXPECT_NEAR(xOf(*view.document(), afterTab), xOf(*view.document(), second), 0.5) << c.name;
    }
}

}  // namespace
}  // namespace loom
