/*
 * Builds style parts by pairing a Kind with one payload from the variant. StringStyle, as a
 * friend, reads both when applying a part. Several kinds share a payload type, such as the many
 * distances that all hold a double, so only the kind says which property a part sets. Rule lists
 * and whole styles are held through shared pointers to const data, so copies of a part share one
 * rule list or one style. description turns the kind and payload into a short readable label.
 */
#include <utility>

#include "Damask/StringStyle.h"
#include "Damask/XMLStyleRule.h"

namespace damask {

using Part = StringStyle::Part;

Part Part::extraAttributes(platform::AttributeDictionary attributes) {
    return {Kind::extraAttributes, std::move(attributes)};
}
Part Part::font(platform::Font font) {
    return {Kind::font, std::move(font)};
}
Part Part::link(QUrl url) {
    return {Kind::link, std::move(url)};
}
Part Part::backgroundColor(QColor color) {
    return {Kind::backgroundColor, color};
}
Part Part::color(QColor color) {
    return {Kind::color, color};
}
// With no colour given the line style's colour stays empty, which leaves the colour choice to the
// text colour.
Part Part::underline(int style, std::optional<QColor> color) {
    return {Kind::underline, LineStyle{style, color}};
}
Part Part::strikethrough(int style, std::optional<QColor> color) {
    return {Kind::strikethrough, LineStyle{style, color}};
}
Part Part::baselineOffset(double offset) {
    return {Kind::baselineOffset, offset};
}
Part Part::ligatures(Ligatures ligatures) {
    return {Kind::ligatures, ligatures};
}
Part Part::alignment(platform::TextAlignment alignment) {
    return {Kind::alignment, alignment};
}
Part Part::tracking(Tracking tracking) {
    return {Kind::tracking, tracking};
}
// Every distance and multiple kind stores a plain double; the kind alone tells them apart.
Part Part::lineSpacing(double value) {
    return {Kind::lineSpacing, value};
}
Part Part::paragraphSpacingAfter(double value) {
    return {Kind::paragraphSpacingAfter, value};
}
Part Part::firstLineHeadIndent(double value) {
    return {Kind::firstLineHeadIndent, value};
}
Part Part::headIndent(double value) {
    return {Kind::headIndent, value};
}
Part Part::tailIndent(double value) {
    return {Kind::tailIndent, value};
}
Part Part::lineBreakMode(platform::LineBreakMode mode) {
    return {Kind::lineBreakMode, mode};
}
Part Part::minimumLineHeight(double value) {
    return {Kind::minimumLineHeight, value};
}
Part Part::maximumLineHeight(double value) {
    return {Kind::maximumLineHeight, value};
}
Part Part::baseWritingDirection(platform::WritingDirection direction) {
    return {Kind::baseWritingDirection, direction};
}
Part Part::lineHeightMultiple(double value) {
    return {Kind::lineHeightMultiple, value};
}
Part Part::paragraphSpacingBefore(double value) {
    return {Kind::paragraphSpacingBefore, value};
}
// The float argument selects the variant's float alternative, which only this kind uses.
Part Part::hyphenationFactor(float value) {
    return {Kind::hyphenationFactor, value};
}
Part Part::xmlRules(std::vector<XMLStyleRule> rules) {
    // The rules are moved into one shared, immutable vector, so copying the part does not copy the
    // rules.
    return {Kind::xmlRules, std::make_shared<const std::vector<XMLStyleRule>>(std::move(rules))};
}
Part Part::xmlStyler(std::shared_ptr<const XMLStyler> styler) {
    return {Kind::xmlStyler, std::move(styler)};
}
Part Part::transform(Transform transform) {
    return {Kind::transform, std::move(transform)};
}
Part Part::fontFeature(FeatureProvider provider) {
    return {Kind::fontFeature, std::move(provider)};
}
Part Part::numberSpacing(NumberSpacing value) {
    return {Kind::numberSpacing, value};
}
Part Part::numberCase(NumberCase value) {
    return {Kind::numberCase, value};
}
Part Part::fractions(Fractions value) {
    return {Kind::fractions, value};
}
// The four vertical-position kinds each hold a bool, and false is a real value, not an absence.
Part Part::superscript(bool on) {
    return {Kind::superscript, on};
}
Part Part::subscript(bool on) {
    return {Kind::subscript, on};
}
Part Part::ordinals(bool on) {
    return {Kind::ordinals, on};
}
Part Part::scientificInferiors(bool on) {
    return {Kind::scientificInferiors, on};
}
Part Part::smallCaps(SmallCaps value) {
    return {Kind::smallCaps, value};
}
Part Part::stylisticAlternates(StylisticAlternates value) {
    return {Kind::stylisticAlternates, value};
}
Part Part::contextualAlternates(ContextualAlternates value) {
    return {Kind::contextualAlternates, value};
}
Part Part::emphasis(Emphasis value) {
    return {Kind::emphasis, value};
}
Part Part::style(StringStyle style) {
    // The style is moved into shared immutable storage, so every copy of the part refers to the
    // same style.
    return {Kind::style, std::make_shared<const StringStyle>(std::move(style))};
}
Part Part::xml() {
    // The empty payload marks a part with no value; its description is the bare name "xml".
    return {Kind::xml, std::monostate{}};
}

QString Part::description() const {
    // The names are indexed by the kind's integer value, so they must stay in Kind's order with
    // one entry per kind. A new kind needs its name inserted at the same position.
    static const char* const kNames[] = {
        "extraAttributes",
        "font",
        "link",
        "backgroundColor",
        "color",
        "underline",
        "strikethrough",
        "baselineOffset",
        "ligatures",
        "alignment",
        "tracking",
        "lineSpacing",
        "paragraphSpacingAfter",
        "firstLineHeadIndent",
        "headIndent",
        "tailIndent",
        "lineBreakMode",
        "minimumLineHeight",
        "maximumLineHeight",
        "baseWritingDirection",
        "lineHeightMultiple",
        "paragraphSpacingBefore",
        "hyphenationFactor",
        "xmlRules",
        "xmlStyler",
        "transform",
        "fontFeature",
        "numberSpacing",
        "numberCase",
        "fractions",
        "superscript",
        "subscript",
        "ordinals",
        "scientificInferiors",
        "smallCaps",
        "stylisticAlternates",
        "contextualAlternates",
        "emphasis",
        "style",
        "xml",
    };
    QString text = QString::fromLatin1(kNames[static_cast<int>(kind_)]);
    // Numbers, bools, colours, URLs, fonts and enumeration payloads get text. Every other payload,
    // such as dictionaries, shared pointers or tracking, gives an empty string.
    const QString value = std::visit(
        [](const auto& payload) -> QString {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
                return QString::number(payload);
            } else if constexpr (std::is_same_v<T, bool>) {
                return payload ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, QColor>) {
                // Colours print with alpha first: opaque red gives "#ffff0000".
                return payload.name(QColor::HexArgb);
            } else if constexpr (std::is_same_v<T, QUrl>) {
                return payload.toString();
            } else if constexpr (std::is_same_v<T, platform::Font>) {
                // A font prints as its name, a space and its point size.
                return payload.fontName() + QLatin1Char(' ') + QString::number(payload.pointSize());
            } else if constexpr (std::is_enum_v<T>) {
                return QString::number(static_cast<int>(payload));
            } else {
                return QString();
            }
        },
        payload_);
    // A payload with no text gets no parentheses, so baselineOffset(2.5) reads
    // "baselineOffset(2.5)" while an xml part reads just "xml".
    if (!value.isEmpty()) {
        text += QLatin1Char('(') + value + QLatin1Char(')');
    }
    return text;
}

}  // namespace damask
