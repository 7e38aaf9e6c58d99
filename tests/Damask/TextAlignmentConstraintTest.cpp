/*
 * Tests TextAlignmentConstraint, which turns named text alignments into attributes and computes a
 * constant from the font metrics of two items. It also tests WidgetTextAlignment, which uses that
 * constant to keep one widget positioned against another. FakeItem supplies fixed or missing
 * metrics, and a test can replace them and then ask the constraint to recompute. The widget test
 * checks the constant against Qt's own font metrics. It checks that later moves and font changes
 * of the second widget are followed.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QWidget>
#include <optional>

#include "Damask/TextAlignmentConstraint.h"
#include "Damask/WidgetTextAlignment.h"
#include "tests/support/CapturedLog.h"

namespace damask {
namespace {

using TA = TextAlignmentConstraint::TextAttribute;
using Relation = TextAlignmentConstraint::Relation;

// An alignment item whose metrics are a public field, so a test can change them and then notify
// the constraint.
class FakeItem : public AlignmentItem {
public:
    explicit FakeItem(std::optional<FontMetrics> metrics) : metrics(metrics) {}
    std::optional<FontMetrics> fontMetrics() const override { return metrics; }
    std::optional<FontMetrics> metrics;
};

// Every constant below is a difference of these three values. For example, 15 − 11 = 4, 8 − 15 =
// −7 and 11 − 8 = 3.
const FontMetrics kMetrics{15, 11, 8};

// Case, spaces, hyphens and underscores are ignored when the name is matched. "baseline" and the
// empty string match no attribute.
TEST(TextAlignmentConstraint, AlignmentStringsAreNormalised) {
    struct Case {
        QString alignment;
        std::optional<TA> expected;
    };
    const Case cases[] = {
        {"Cap Height", TA::capHeight},
        {"cap-height", TA::capHeight},
        {"CAPHEIGHT", TA::capHeight},
        {"x-height", TA::xHeight},
        {"Top", TA::top},
        {"first baseline", TA::firstBaseline},
        {"last_baseline", TA::lastBaseline},
        {"bottom", TA::bottom},
        {"unspecified", TA::unspecified},
        {"baseline", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextAlignmentConstraint::attributeNamed(c.alignment), c.expected)
            << c.alignment.toStdString();
    }
}

// An unknown name is logged once and treated as top, while the string is kept as given. Setting
// the items and the second alignment leaves the constant at 0 until updateConstant runs. Top
// against cap height then gives 15 − 11 = 4. A null second alignment gives unspecified.
TEST(TextAlignmentConstraint, UnknownAlignmentLogsOnceAndFallsBackToTop) {
    TextAlignmentConstraint constraint;
    std::optional<support::CapturedLog> log(std::in_place, QStringLiteral("scrivloom.damask.info=true"));
    constraint.setFirstAlignment(QStringLiteral("baseline"));
    EXPECT_EQ(log->lines(), QStringList{QStringLiteral(
                                "scrivloom.damask: Unknown text alignment \"baseline\"; aligning by top")});
    log.reset();
    EXPECT_EQ(constraint.firstItemAttribute(), TA::top);
    EXPECT_EQ(constraint.firstAlignment(), QStringLiteral("baseline"));

    constraint.setFirstItem(std::make_shared<FakeItem>(kMetrics));
    constraint.setSecondItem(std::make_shared<FakeItem>(kMetrics));
    constraint.setSecondAlignment(QStringLiteral("Cap Height"));
    EXPECT_EQ(constraint.constant(), 0);
    constraint.updateConstant();
    EXPECT_EQ(constraint.constant(), 4);

    constraint.setSecondAlignment(std::nullopt);
    EXPECT_EQ(constraint.secondItemAttribute(), TA::unspecified);
}

TEST(TextAlignmentConstraint, ConstantIsTheDifferenceOfTheMetrics) {
    struct Case {
        TA first;
        TA second;
        double constant;
    };
    for (const Case& c : {Case{TA::top, TA::capHeight, 4}, Case{TA::capHeight, TA::capHeight, 0},
                          Case{TA::xHeight, TA::top, -7}, Case{TA::capHeight, TA::xHeight, 3}}) {
        const auto constraint =
            TextAlignmentConstraint::make(std::make_shared<FakeItem>(kMetrics), c.first, Relation::equal,
                                          std::make_shared<FakeItem>(kMetrics), c.second);
        EXPECT_EQ(constraint->constant(), c.constant);
    }
}

// An item without a font gives 0 for every attribute, including unspecified and bottom, which
// abort for an item that has metrics. The missing font is therefore checked first.
TEST(TextAlignmentConstraint, ItemWithoutFontCountsAsZero) {
    const TextAlignmentConstraint constraint;
    const FakeItem noFont(std::nullopt);
    for (const TA attribute : {TA::unspecified, TA::top, TA::capHeight, TA::bottom}) {
        EXPECT_EQ(constraint.metricOffset(&noFont, attribute), 0);
    }
}

// After the item's metrics change, itemsChanged recomputes the constant: 20 − 12 = 8.
TEST(TextAlignmentConstraint, ChangedFontRecomputesTheConstant) {
    auto second = std::make_shared<FakeItem>(kMetrics);
    const auto constraint = TextAlignmentConstraint::make(std::make_shared<FakeItem>(kMetrics), TA::top,
                                                          Relation::equal, second, TA::capHeight);
    second->metrics = FontMetrics{20, 12, 9};
    constraint->itemsChanged();
    EXPECT_EQ(constraint->constant(), 8);
}

TEST(TextAlignmentConstraint, RawValuesDescriptionsAndEdges) {
    // A raw value outside the known attributes gives nullopt instead of a value.
    EXPECT_EQ(TextAlignmentConstraint::textAttributeFromRawValue(7), std::nullopt);
    EXPECT_EQ(TextAlignmentConstraint::textAttributeFromRawValue(2), TA::capHeight);
    EXPECT_EQ(TextAlignmentConstraint::description(TA::xHeight), QStringLiteral("x-height"));
    EXPECT_EQ(TextAlignmentConstraint::description(TA::firstBaseline), QStringLiteral("first baseline"));
    EXPECT_EQ(TextAlignmentConstraint::layoutAttribute(TA::capHeight),
              TextAlignmentConstraint::LayoutAttribute::top);
    EXPECT_EQ(TextAlignmentConstraint::layoutAttribute(TA::lastBaseline),
              TextAlignmentConstraint::LayoutAttribute::bottom);
    EXPECT_EQ(TextAlignmentConstraint::layoutAttribute(TA::unspecified),
              TextAlignmentConstraint::LayoutAttribute::notAnAttribute);
}

// Asking an item with metrics for an unspecified or bottom offset aborts with these messages, so
// callers must avoid those attributes.
TEST(TextAlignmentConstraintDeathTest, UnsupportedMetricsOfAFontAreProgrammerErrors) {
    const TextAlignmentConstraint constraint;
    const FakeItem item(kMetrics);
    EXPECT_DEATH(constraint.metricOffset(&item, TA::unspecified),
                 "Attempt to reason about unspecified constraint attribute");
    EXPECT_DEATH(constraint.metricOffset(&item, TA::bottom),
                 "bottom alignment is not currently supported with");
}

TEST(WidgetTextAlignment, KeepsTheFirstWidgetAlignedWhenFontsOrGeometryChange) {
    QWidget window;
    window.resize(400, 200);
    QLabel small(QStringLiteral("small"), &window);
    QLabel large(QStringLiteral("Large"), &window);
    QFont smallFont = small.font();
    smallFont.setPixelSize(12);
    small.setFont(smallFont);
    QFont largeFont = large.font();
    largeFont.setPixelSize(40);
    large.setFont(largeFont);
    large.move(100, 30);
    window.show();

    // The expected constant for aligning to cap height: the distance from the top of the font's
    // ascent down to its cap height.
    auto capOffset = [](const QFont& font) {
        const QFontMetricsF metrics(font);
        return metrics.ascent() - metrics.capHeight();
    };

    WidgetTextAlignment alignment(&small, TA::top, Relation::equal, &large, TA::capHeight);
    EXPECT_NEAR(alignment.constraint().constant(), capOffset(largeFont), 1e-9);
    // Widget positions are whole pixels, so a tolerance of just over half a pixel allows for
    // rounding.
    EXPECT_NEAR(small.y(), 30 + capOffset(largeFont), 0.51);

    // Moving the large label moves the small one with it, keeping the same offset.
    large.move(100, 60);
    EXPECT_NEAR(small.y(), 60 + capOffset(largeFont), 0.51);

    // Enlarging the large label's font recomputes the constant and moves the small label again.
    largeFont.setPixelSize(80);
    large.setFont(largeFont);
    EXPECT_NEAR(alignment.constraint().constant(), capOffset(largeFont), 1e-9);
    EXPECT_NEAR(small.y(), 60 + capOffset(largeFont), 0.51);
}

}  // namespace
}  // namespace damask
