/*
 * Relates text attributes such as cap height to display names, parsing names and layout edges, and
 * computes a constraint's constant from two items' font metrics. The attribute table is indexed by
 * enum value, so lookups by attribute depend on its row order. The alignment setters store a name
 * and re-derive the matching attribute from it. make sets the items, relation and attributes, then
 * computes the constant. The constant is the second item's metric offset minus the first's, and
 * only the top, cap-height and x-height attributes yield an offset without stopping the program.
 */
#include "Damask/TextAlignmentConstraint.h"

#include <QtGlobal>

#include "Damask/MisuseLog.h"

namespace damask {

namespace {

struct AttributeEntry {
    TextAlignmentConstraint::TextAttribute attribute;
    const char* description;
    const char* alignment;
    TextAlignmentConstraint::LayoutAttribute layout;
};

using TA = TextAlignmentConstraint::TextAttribute;
using LA = TextAlignmentConstraint::LayoutAttribute;

// Rows follow the enum's values, because entryFor indexes by the raw value and raw values 0 to 6
// map to these seven rows.
constexpr AttributeEntry kEntries[] = {
    {TA::unspecified, "unspecified", "unspecified", LA::notAnAttribute},
    {TA::top, "top", "top", LA::top},
    {TA::capHeight, "cap height", "capheight", LA::top},
    {TA::xHeight, "x-height", "xheight", LA::top},
    {TA::firstBaseline, "first baseline", "firstbaseline", LA::top},
    {TA::lastBaseline, "last baseline", "lastbaseline", LA::bottom},
    {TA::bottom, "bottom", "bottom", LA::bottom},
};

const AttributeEntry& entryFor(TA attribute) {
    // There is no range check here; the attribute must have one of the table's values.
    return kEntries[static_cast<int>(attribute)];
}

}  // namespace

std::optional<TA> TextAlignmentConstraint::textAttributeFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 6) {
        return std::nullopt;
    }
    return static_cast<TA>(rawValue);
}

QString TextAlignmentConstraint::description(TextAttribute attribute) {
    return QString::fromLatin1(entryFor(attribute).description);
}

LA TextAlignmentConstraint::layoutAttribute(TextAttribute attribute) {
    return entryFor(attribute).layout;
}

std::optional<TA> TextAlignmentConstraint::attributeNamed(const QString& alignment) {
    QString letters;
    // Lowercasing and keeping only letters makes "Cap Height", "cap-height" and "CAPHEIGHT" all
    // match capHeight.
    for (const QChar c : alignment.toLower()) {
        if (c.isLetter()) {
            letters += c;
        }
    }
    for (const AttributeEntry& entry : kEntries) {
        if (letters == QLatin1String(entry.alignment)) {
            return entry.attribute;
        }
    }
    return std::nullopt;
}

TA TextAlignmentConstraint::attributeForAlignment(const std::optional<QString>& alignment) {
    // An absent name means unspecified, not top.
    if (!alignment) {
        return TA::unspecified;
    }
    if (const std::optional<TA> named = attributeNamed(*alignment)) {
        return *named;
    }
    // A misspelt name from a layout description must not bring the program down:
    // the items are aligned by their top edges instead.
    logMisuse(QStringLiteral("Unknown text alignment \"") + *alignment +
              QStringLiteral("\"; aligning by top"));
    return TA::top;
}

void TextAlignmentConstraint::setFirstAlignment(std::optional<QString> alignment) {
    firstAlignment_ = std::move(alignment);
    firstItemAttribute_ = attributeForAlignment(firstAlignment_);
}

void TextAlignmentConstraint::setSecondAlignment(std::optional<QString> alignment) {
    secondAlignment_ = std::move(alignment);
    secondItemAttribute_ = attributeForAlignment(secondAlignment_);
}

std::unique_ptr<TextAlignmentConstraint> TextAlignmentConstraint::make(
    std::shared_ptr<const AlignmentItem> firstItem, TextAttribute firstAttribute, Relation relation,
    std::shared_ptr<const AlignmentItem> secondItem, TextAttribute secondAttribute) {
    auto constraint = std::make_unique<TextAlignmentConstraint>();
    constraint->firstItem_ = std::move(firstItem);
    constraint->secondItem_ = std::move(secondItem);
    constraint->relation_ = relation;
    constraint->firstItemAttribute_ = firstAttribute;
    constraint->secondItemAttribute_ = secondAttribute;
    constraint->updateConstant();
    return constraint;
}

double TextAlignmentConstraint::metricOffset(const AlignmentItem* item, TextAttribute attribute) const {
    // A null item or one without metrics gives 0 before the attribute is examined, so the fatal
    // cases below arise only when metrics exist.
    const std::optional<FontMetrics> metrics = item ? item->fontMetrics() : std::nullopt;
    if (!metrics) {
        return 0;
    }
    switch (attribute) {
        case TA::top:
            return 0;
        case TA::capHeight:
            // The offset is the distance down from the ascender to the metric: ascender 12 and cap
            // height 9 give 3.
            return metrics->ascender - metrics->capHeight;
        case TA::xHeight:
            return metrics->ascender - metrics->xHeight;
        case TA::unspecified:
            qFatal("Attempt to reason about unspecified constraint attribute");
        case TA::firstBaseline:
        case TA::lastBaseline:
        case TA::bottom:
            qFatal(
                "%s alignment is not currently supported with %s. Progress is tracked in the project's "
                "public "
                "issue tracker.",
                qPrintable(description(attribute)), qPrintable(description()));
    }
    return 0;
}

void TextAlignmentConstraint::updateConstant() {
    if (!firstItem_ || !secondItem_) {
        return;
    }
    // A first item aligned by x-height (ascender 10, x-height 5, offset 5) and a second by cap
    // height (offset 3) give a constant of 3 - 5 = -2.
    constant_ = metricOffset(secondItem_.get(), secondItemAttribute_) -
                metricOffset(firstItem_.get(), firstItemAttribute_);
}

QString TextAlignmentConstraint::description() const {
    // Any relation other than equal or less-than-or-equal prints as ">=".
    const char* relation =
        relation_ == Relation::equal ? "==" : (relation_ == Relation::lessThanOrEqual ? "<=" : ">=");
    // The result reads like "<TextAlignmentConstraint first.cap height == second.x-height + -2>".
    return QStringLiteral("<TextAlignmentConstraint first.%1 %2 second.%3 + %4>")
        .arg(description(firstItemAttribute_), QLatin1String(relation), description(secondItemAttribute_))
        .arg(constant_);
}

}  // namespace damask
