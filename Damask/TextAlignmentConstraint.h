#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace damask {

// ----- Aligning two items by a text metric
//
// Relates the top (or bottom) edges of two items so that a metric of their
// fonts lines up: the cap height of one with the x-height of another, or the top
// of one with the cap height of the other. The constraint reads
//     first.edge  (relation)  second.edge + constant
// and keeps `constant` equal to the second item's metric offset minus the
// first's, each measured down from the top of the item's font.

// What a font contributes, in points.
struct FontMetrics {
    double ascender = 0;
    double capHeight = 0;
    double xHeight = 0;
};

// One side of the constraint: something that may show text in a font, and that
// says when its font or text changed.
class AlignmentItem {
public:
    virtual ~AlignmentItem() = default;
    // The metrics of the item's font, or nothing when it has no font.
    virtual std::optional<FontMetrics> fontMetrics() const = 0;
};

class TextAlignmentConstraint {
public:
    enum class TextAttribute : int {
        unspecified = 0,
        top = 1,
        capHeight = 2,
        xHeight = 3,
        firstBaseline = 4,
        lastBaseline = 5,
        bottom = 6,
    };
    // The item edge a text attribute constrains (the platform's numbering).
    enum class LayoutAttribute : int { notAnAttribute = 0, top = 3, bottom = 4 };
    enum class Relation : int { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

    // The attribute for `rawValue`, or nothing outside 0 to 6.
    static std::optional<TextAttribute> textAttributeFromRawValue(int rawValue);
    // "unspecified", "top", "cap height", "x-height", "first baseline", "last baseline", "bottom".
    static QString description(TextAttribute attribute);
    static LayoutAttribute layoutAttribute(TextAttribute attribute);
    // The attribute an alignment string names once lowercased and stripped of
    // everything but letters ("Cap Height" and "cap-height" name capHeight); nothing
    // when it names none.
    static std::optional<TextAttribute> attributeNamed(const QString& alignment);

    // Both strings unset, both attributes unspecified, no items, constant 0.
    TextAlignmentConstraint() = default;

    // A constraint between two items that starts with its constant computed.
    static std::unique_ptr<TextAlignmentConstraint> make(std::shared_ptr<const AlignmentItem> firstItem,
                                                         TextAttribute firstAttribute, Relation relation,
                                                         std::shared_ptr<const AlignmentItem> secondItem,
                                                         TextAttribute secondAttribute);

    // ----- Configuration by name

    const std::optional<QString>& firstAlignment() const { return firstAlignment_; }
    // Stores the string and sets firstItemAttribute to what it names. A string that
    // names nothing prints one line and selects the neutral `top` alignment; an
    // unset string selects `unspecified`. The constant is not recomputed here.
    void setFirstAlignment(std::optional<QString> alignment);
    const std::optional<QString>& secondAlignment() const { return secondAlignment_; }
    void setSecondAlignment(std::optional<QString> alignment);

    TextAttribute firstItemAttribute() const { return firstItemAttribute_; }
    void setFirstItemAttribute(TextAttribute attribute) { firstItemAttribute_ = attribute; }
    TextAttribute secondItemAttribute() const { return secondItemAttribute_; }
    void setSecondItemAttribute(TextAttribute attribute) { secondItemAttribute_ = attribute; }

    const std::shared_ptr<const AlignmentItem>& firstItem() const { return firstItem_; }
    void setFirstItem(std::shared_ptr<const AlignmentItem> item) { firstItem_ = std::move(item); }
    const std::shared_ptr<const AlignmentItem>& secondItem() const { return secondItem_; }
    void setSecondItem(std::shared_ptr<const AlignmentItem> item) { secondItem_ = std::move(item); }

    Relation relation() const { return relation_; }
    void setRelation(Relation relation) { relation_ = relation; }
    double constant() const { return constant_; }

    // ----- Metrics

    // The distance from the top of `item`'s font down to `attribute`'s metric; 0
    // for an item without a font. Asking for `unspecified` or a baseline or
    // bottom metric of an item with a font is a programmer error that ends the process.
    double metricOffset(const AlignmentItem* item, TextAttribute attribute) const;

    // Recomputes the constant from both items; without both items it stays.
    void updateConstant();

    // To be called when either item's font or text changed (what observing the
    // items amounts to): recomputes the constant.
    void itemsChanged() { updateConstant(); }

    // A readable form, for messages.
    QString description() const;

private:
    std::optional<QString> firstAlignment_;
    std::optional<QString> secondAlignment_;
    TextAttribute firstItemAttribute_ = TextAttribute::unspecified;
    TextAttribute secondItemAttribute_ = TextAttribute::unspecified;
    std::shared_ptr<const AlignmentItem> firstItem_;
    std::shared_ptr<const AlignmentItem> secondItem_;
    Relation relation_ = Relation::equal;
    double constant_ = 0;

    static TextAttribute attributeForAlignment(const std::optional<QString>& alignment);
};

}  // namespace damask
