/*
 * Converts three block-level attributes to and from generic attribute values. Each is stored as a
 * list headed by a tag string naming the kind, followed by its fields in a fixed order. Reading
 * back checks the tag, the list length and each field's type, and yields nothing on any mismatch,
 * so a value written under one attribute is not taken for another. Quote stripe locations are
 * stored as one string holding the raw bytes of the doubles. Attribute names are made on first
 * request and kept for the life of the process.
 */
#include "Loom/BlockAttributes.h"

#include <cstring>

namespace loom {

namespace {

// The first element of each list names its kind, so that one attribute's
// value is never mistaken for another's.
const QString kBackgroundTag = QStringLiteral("loom.blockBackgroundColor");
const QString kStripeTag = QStringLiteral("loom.quoteStripe");
const QString kBreakTag = QStringLiteral("loom.thematicBreak");

// Null unless the value is a list of exactly the given size whose first element is a string equal
// to the tag.
const platform::AttributeList* tagged(const platform::AttributeValue& value, const QString& tag,
                                      std::size_t size) {
    const auto* list = value.get<platform::AttributeList>();
    if (list == nullptr || list->size() != size) {
        return nullptr;
    }
    const auto* name = list->front().get<QString>();
    return name != nullptr && *name == tag ? list : nullptr;
}

// Stripe locations travel packed into one string, four UTF-16 units per
// number: strings are shared on copy, and a quote nested thousands deep
// carries thousands of locations through every change of its attributes.
QString packed(const std::vector<double>& numbers) {
    // A double is eight bytes, which is four UTF-16 units, so three locations make a twelve-unit
    // string. The bytes are copied as they lie in memory, not converted to text.
    QString text(static_cast<qsizetype>(numbers.size() * 4), Qt::Uninitialized);
    std::memcpy(static_cast<void*>(text.data()), numbers.data(), numbers.size() * sizeof(double));
    return text;
}

std::optional<std::vector<double>> unpacked(const QString& text) {
    // A length not divisible by four cannot hold whole doubles and is rejected; an empty string
    // gives an empty list of locations.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<double> numbers(static_cast<std::size_t>(text.size() / 4));
    std::memcpy(numbers.data(), static_cast<const void*>(text.constData()), numbers.size() * sizeof(double));
    return numbers;
}

}  // namespace

const platform::AttributeName& blockBackgroundColorAttributeName() {
    static const platform::AttributeName name = QStringLiteral("blockBackgroundColor");
    return name;
}

const platform::AttributeName& quoteStripeAttributeName() {
    static const platform::AttributeName name = QStringLiteral("quoteStripe");
    return name;
}

const platform::AttributeName& thematicBreakAttributeName() {
    static const platform::AttributeName name = QStringLiteral("thematicBreak");
    return name;
}

platform::AttributeValue BlockBackgroundColorAttribute::toAttribute() const {
    // The order is tag, color, inset; from reads the same positions.
    return platform::AttributeList{kBackgroundTag, color, inset};
}

std::optional<BlockBackgroundColorAttribute> BlockBackgroundColorAttribute::from(
    const platform::AttributeValue& value) {
    const platform::AttributeList* list = tagged(value, kBackgroundTag, 3);
    if (list == nullptr) {
        return std::nullopt;
    }
    const auto* color = (*list)[1].get<QColor>();
    const auto* inset = (*list)[2].get<double>();
    if (color == nullptr || inset == nullptr) {
        return std::nullopt;
    }
    return BlockBackgroundColorAttribute{*color, *inset};
}

platform::AttributeValue QuoteStripeAttribute::toAttribute() const {
    return platform::AttributeList{kStripeTag, color, thickness, spacingAfter, packed(locations)};
}

std::optional<QuoteStripeAttribute> QuoteStripeAttribute::from(const platform::AttributeValue& value) {
    const platform::AttributeList* list = tagged(value, kStripeTag, 5);
    if (list == nullptr) {
        return std::nullopt;
    }
    const auto* color = (*list)[1].get<QColor>();
    const auto* thickness = (*list)[2].get<double>();
    const auto* spacingAfter = (*list)[3].get<double>();
    const auto* stripeLocations = (*list)[4].get<QString>();
    if (color == nullptr || thickness == nullptr || spacingAfter == nullptr || stripeLocations == nullptr) {
        return std::nullopt;
    }
    // A stripe whose location string has a bad length is rejected as a whole.
    std::optional<std::vector<double>> locations = unpacked(*stripeLocations);
    if (!locations) {
        return std::nullopt;
    }
    return QuoteStripeAttribute{*color, *thickness, *spacingAfter, std::move(*locations)};
}

platform::AttributeValue ThematicBreakAttribute::toAttribute() const {
    // Thickness comes before color here, the reverse of the background attribute's order; from
    // reads this same order.
    return platform::AttributeList{kBreakTag, thickness, color};
}

std::optional<ThematicBreakAttribute> ThematicBreakAttribute::from(const platform::AttributeValue& value) {
    const platform::AttributeList* list = tagged(value, kBreakTag, 3);
    if (list == nullptr) {
        return std::nullopt;
    }
    const auto* thickness = (*list)[1].get<double>();
    const auto* color = (*list)[2].get<QColor>();
    if (thickness == nullptr || color == nullptr) {
        return std::nullopt;
    }
    return ThematicBreakAttribute{*thickness, *color};
}

}  // namespace loom
