/*
 * Turns a StringStyle into attribute dictionaries and styled strings. The no-argument
 * attributeDictionary starts from the extra attributes and writes each set character property over
 * them. It then folds the paragraph settings into one paragraph style. Last it rebuilds the font
 * with the gathered features and then the emphasis traits, and derives kerning from tracking, in
 * that order because each step reads the font the step before wrote. The overload taking existing
 * attributes lays that result under them. makeAttributedString either hands tagged text to an
 * XMLBuilder or styles the plain text, then rewrites the case of each run.
 */
#include "Damask/AttributeKeys.h"
#include "Damask/StringStyle.h"
#include "Damask/XMLBuilder.h"

namespace damask {

namespace attribute = platform::attribute;
using platform::AttributeDictionary;
using platform::AttributedString;
using platform::AttributeValue;
using platform::ParagraphStyle;

namespace {

// An unset property leaves the setting alone, so a value from a paragraph style already among the
// extra attributes survives unless the style sets its own.
template <class T>
void setIf(T& setting, const std::optional<T>& value) {
    if (value) {
        setting = *value;
    }
}

// Only a line with its own colour writes the colour attribute, so without one any colour entry
// already present, such as one from the extra attributes, is kept.
void writeLineStyle(AttributeDictionary& attributes, const std::optional<LineStyle>& line,
                    const platform::AttributeName& styleName, const platform::AttributeName& colorName) {
    if (!line) {
        return;
    }
    attributes.insert_or_assign(styleName, line->style);
    if (line->color) {
        attributes.insert_or_assign(colorName, *line->color);
    }
}

// The explicit providers come first, then number case, number spacing, fractions, vertical
// positions, small caps and both alternates; applyingFontFeatures receives them in this order.
std::vector<FeatureProvider> gatheredFeatureProviders(const StringStyle& style) {
    std::vector<FeatureProvider> providers = style.fontFeatureProviders;
    if (style.numberCase) {
        providers.emplace_back(*style.numberCase);
    }
    if (style.numberSpacing) {
        providers.emplace_back(*style.numberSpacing);
    }
    if (style.fractions) {
        providers.emplace_back(*style.fractions);
    }
    // A set flag always adds a provider: true adds its own position and false adds the normal
    // position. Two set flags, such as superscript and ordinals, add two providers in table order.
    const std::pair<const std::optional<bool>*, VerticalPosition> positions[] = {
        {&style.superscript, VerticalPosition::superscript},
        {&style.subscript, VerticalPosition::subscript},
        {&style.ordinals, VerticalPosition::ordinals},
        {&style.scientificInferiors, VerticalPosition::scientificInferiors},
    };
    for (const auto& [flag, position] : positions) {
        if (*flag) {
            providers.emplace_back(**flag ? position : VerticalPosition::normal);
        }
    }
    for (const SmallCaps value : style.smallCaps) {
        providers.emplace_back(value);
    }
    // The alternates are added even when every switch is unset, so the list is never empty.
    providers.emplace_back(style.stylisticAlternates);
    providers.emplace_back(style.contextualAlternates);
    return providers;
}

}  // namespace

ParagraphStyle mutableParagraphStyle(const AttributeDictionary& attributes) {
    if (const auto* existing =
            platform::findAttributeOf<ParagraphStyle>(attributes, attribute::kParagraphStyle)) {
        return *existing;
    }
    return ParagraphStyle();
}

ParagraphStyle mergedParagraphStyle(const ParagraphStyle& existing, const ParagraphStyle& style) {
    const ParagraphStyle& defaults = ParagraphStyle::defaultStyle();
    ParagraphStyle result = existing;
    // A setting the existing style changed from the default is the text's own choice and stays.
    auto takeWhereDefault = [&](auto ParagraphStyle::*setting) {
        if (result.*setting == defaults.*setting) {
            result.*setting = style.*setting;
        }
    };
    takeWhereDefault(&ParagraphStyle::lineSpacing);
    takeWhereDefault(&ParagraphStyle::paragraphSpacing);
    takeWhereDefault(&ParagraphStyle::alignment);
    takeWhereDefault(&ParagraphStyle::firstLineHeadIndent);
    takeWhereDefault(&ParagraphStyle::headIndent);
    takeWhereDefault(&ParagraphStyle::tailIndent);
    takeWhereDefault(&ParagraphStyle::lineBreakMode);
    takeWhereDefault(&ParagraphStyle::minimumLineHeight);
    takeWhereDefault(&ParagraphStyle::maximumLineHeight);
    takeWhereDefault(&ParagraphStyle::baseWritingDirection);
    takeWhereDefault(&ParagraphStyle::lineHeightMultiple);
    takeWhereDefault(&ParagraphStyle::paragraphSpacingBefore);
    takeWhereDefault(&ParagraphStyle::hyphenationFactor);
    takeWhereDefault(&ParagraphStyle::tabStops);
    return result;
}

AttributeDictionary StringStyle::attributeDictionary() const {
    // Starting from the extra attributes lets every set property below overwrite an extra entry of
    // the same name.
    AttributeDictionary attributes = extraAttributes;
    if (font) {
        attributes.insert_or_assign(attribute::kFont, *font);
    }
    if (link) {
        attributes.insert_or_assign(attribute::kLink, *link);
    }
    if (backgroundColor) {
        attributes.insert_or_assign(attribute::kBackgroundColor, *backgroundColor);
    }
    if (color) {
        attributes.insert_or_assign(attribute::kForegroundColor, *color);
    }
    writeLineStyle(attributes, underline, attribute::kUnderlineStyle, attribute::kUnderlineColor);
    writeLineStyle(attributes, strikethrough, attribute::kStrikethroughStyle, attribute::kStrikethroughColor);
    if (baselineOffset) {
        attributes.insert_or_assign(attribute::kBaselineOffset, *baselineOffset);
    }
    if (ligatures) {
        attributes.insert_or_assign(attribute::kLigature, static_cast<int>(*ligatures));
    }

    // Starting from any paragraph style already among the extra attributes keeps its settings
    // unless a property below overrides them.
    ParagraphStyle paragraph = mutableParagraphStyle(attributes);
    setIf(paragraph.lineSpacing, lineSpacing);
    setIf(paragraph.paragraphSpacing, paragraphSpacingAfter);
    setIf(paragraph.alignment, alignment);
    setIf(paragraph.firstLineHeadIndent, firstLineHeadIndent);
    setIf(paragraph.headIndent, headIndent);
    setIf(paragraph.tailIndent, tailIndent);
    setIf(paragraph.lineBreakMode, lineBreakMode);
    setIf(paragraph.minimumLineHeight, minimumLineHeight);
    setIf(paragraph.maximumLineHeight, maximumLineHeight);
    setIf(paragraph.baseWritingDirection, baseWritingDirection);
    setIf(paragraph.lineHeightMultiple, lineHeightMultiple);
    setIf(paragraph.paragraphSpacingBefore, paragraphSpacingBefore);
    setIf(paragraph.hyphenationFactor, hyphenationFactor);
    // A default paragraph style is not written, but a paragraph-style entry carried in from the
    // extra attributes is left as it was.
    if (!(paragraph == ParagraphStyle::defaultStyle())) {
        attributes.insert_or_assign(attribute::kParagraphStyle, std::move(paragraph));
    }

    // The font may come from the font property or from the extra attributes. Without any font, the
    // features, the emphasis and the font for kerning all have nothing to work on.
    if (const auto* current = platform::findAttributeOf<platform::Font>(attributes, attribute::kFont)) {
        platform::Font featured = applyingFontFeatures(*current, gatheredFeatureProviders(*this));
        attributes.insert_or_assign(attribute::kFont, std::move(featured));
    }
    if (emphasis) {
        // This reads the font the feature step wrote and ORs the emphasis traits into its existing
        // traits, so traits are only ever added.
        if (const auto* current = platform::findAttributeOf<platform::Font>(attributes, attribute::kFont)) {
            const platform::FontDescriptor descriptor = current->fontDescriptor().withSymbolicTraits(
                current->symbolicTraits() | emphasis->fontTraits());
            attributes.insert_or_assign(attribute::kFont, platform::Font(descriptor, 0));
        }
    }
    if (tracking) {
        // Kerning is written even with no font; tracking then receives a null font.
        const auto* current = platform::findAttributeOf<platform::Font>(attributes, attribute::kFont);
        attributes.insert_or_assign(attribute::kKern, tracking->kerning(current));
    }
    return attributes;
}

AttributeDictionary StringStyle::attributeDictionary(const AttributeDictionary* existing) const {
    if (!existing) {
        return attributeDictionary();
    }
    AttributeDictionary result = *existing;
    // A name missing from the existing attributes is copied in. A name already present keeps the
    // existing value, except in the two joins below.
    for (const auto& [name, value] : attributeDictionary()) {
        const auto found = result.find(name);
        if (found == result.end()) {
            result.insert_or_assign(name, value);
            continue;
        }
        AttributeValue& current = found->second;
        if (name == attribute::kParagraphStyle && current.holds<ParagraphStyle>() &&
            value.holds<ParagraphStyle>()) {
            // The existing style's non-default settings win, and each default setting is filled
            // from this style's paragraph style.
            current = mergedParagraphStyle(*current.get<ParagraphStyle>(), *value.get<ParagraphStyle>());
        } else if (name == transformationsAttribute() && current.holds<platform::AttributeList>() &&
                   value.holds<platform::AttributeList>()) {
            // This style's list comes first, then the existing one: style [a] under existing [b]
            // gives [a, b].
            platform::AttributeList joined = *value.get<platform::AttributeList>();
            const platform::AttributeList& theirs = *current.get<platform::AttributeList>();
            joined.insert(joined.end(), theirs.begin(), theirs.end());
            current = std::move(joined);
        }
    }
    return result;
}

AttributedString StringStyle::makeAttributedString(const QString& text,
                                                   const AttributeDictionary* existing) const {
    if (xmlStyler) {
        // The style itself is the builder's base. A parse that yields a string is returned as the
        // builder made it; a failed parse falls through to plain styling of the raw text.
        XMLBuilder builder(text, xmlStyler, XMLParsingOptions(), *this);
        XMLParseResult parsed = builder.parseAttributedString();
        if (parsed.attributedString) {
            return std::move(*parsed.attributedString);
        }
    }
    AttributedString styledText(text, attributeDictionary(existing));
    if (!transform) {
        return styledText;
    }
    const Transform::Function change = transform->textFunction();
    // Runs are visited in order; a replacement may be longer or shorter than its
    // run, so the walk continues right after whatever was put in.
    qsizetype position = 0;
    while (position < styledText.length()) {
        platform::TextRange run;
        // This fills `run` with the whole range of equal attributes that contains `position`.
        styledText.attributes(position, &run);
        const QString replacement = change(styledText.string().mid(run.location, run.length));
        styledText.replaceCharacters(run, replacement);
        // The walk resumes after the replacement, not after the old run: a 3-character run at 0
        // replaced by 4 characters puts the next position at 4.
        position = run.location + replacement.size();
    }
    return styledText;
}

}  // namespace damask
