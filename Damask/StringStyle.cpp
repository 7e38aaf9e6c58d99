/*
 * Builds a StringStyle from a sequence of parts and layers styles over one another. Each Part
 * carries a kind and a variant payload. apply dispatches on the kind and reads the matching
 * alternative, and it hands the feature kinds to a separate function. Parts are applied in order,
 * so a later single-valued part replaces an earlier one, while list- and set-like fields
 * accumulate. merge layers another style field by field, and the style part reuses it, so a nested
 * style acts as if its set fields were applied at that point.
 */
#include "Damask/StringStyle.h"

#include <QtGlobal>

#include "Damask/XMLStyleRule.h"

namespace damask {

namespace {

// Leaves mine alone when theirs is empty, so merging never clears a field that the other style
// leaves unset.
template <class T>
void takeIfSet(std::optional<T>& mine, const std::optional<T>& theirs) {
    if (theirs) {
        mine = theirs;
    }
}

}  // namespace

// Parts apply from left to right, so for a single-valued field the last part wins: font A followed
// by font B gives font B.
StringStyle::StringStyle(std::initializer_list<Part> parts) {
    for (const Part& part : parts) {
        apply(part);
    }
}

StringStyle::StringStyle(const std::vector<Part>& parts) {
    for (const Part& part : parts) {
        apply(part);
    }
}

// Leaves this style unchanged and applies the parts to a copy.
StringStyle StringStyle::applying(const std::vector<Part>& parts) const {
    StringStyle copy = *this;
    for (const Part& part : parts) {
        copy.apply(part);
    }
    return copy;
}

namespace {

// The parts that ask for font features, kept apart from the attribute parts.
void applyFeaturePart(StringStyle& style, const StringStyle::Part& part, const auto& payload) {
    using Kind = StringStyle::Part::Kind;
    // Sets the feature fields. fontFeature appends to the provider list and smallCaps inserts into
    // a set, so repeated parts accumulate, and alternates combine with what is already there. Each
    // std::get must find the alternative that matches the kind, or it throws
    // std::bad_variant_access.
    switch (part.kind()) {
        case Kind::fontFeature:
            style.fontFeatureProviders.push_back(std::get<FeatureProvider>(payload));
            return;
        case Kind::numberSpacing:
            style.numberSpacing = std::get<NumberSpacing>(payload);
            return;
        case Kind::numberCase:
            style.numberCase = std::get<NumberCase>(payload);
            return;
        case Kind::fractions:
            style.fractions = std::get<Fractions>(payload);
            return;
        case Kind::superscript:
            style.superscript = std::get<bool>(payload);
            return;
        case Kind::subscript:
            style.subscript = std::get<bool>(payload);
            return;
        case Kind::ordinals:
            style.ordinals = std::get<bool>(payload);
            return;
        case Kind::scientificInferiors:
            style.scientificInferiors = std::get<bool>(payload);
            return;
        case Kind::smallCaps:
            style.smallCaps.insert(std::get<SmallCaps>(payload));
            return;
        case Kind::stylisticAlternates:
            style.stylisticAlternates.combine(std::get<StylisticAlternates>(payload));
            return;
        case Kind::contextualAlternates:
            style.contextualAlternates.combine(std::get<ContextualAlternates>(payload));
            return;
        default:
            // Reaching this point means apply forwarded a kind that neither switch handles; that
            // is treated as a programming error and the process aborts.
            qFatal("StylePart %s should have been caught by an earlier case.",
                   qPrintable(part.description()));
    }
}

}  // namespace

void StringStyle::apply(const Part& part) {
    const auto& payload = part.payload_;
    // Attribute kinds are handled here; every other kind falls through to applyFeaturePart.
    switch (part.kind()) {
        case Part::Kind::extraAttributes:
            extraAttributes = std::get<platform::AttributeDictionary>(payload);
            return;
        case Part::Kind::font:
            font = std::get<platform::Font>(payload);
            return;
        case Part::Kind::link:
            link = std::get<QUrl>(payload);
            return;
        case Part::Kind::backgroundColor:
            backgroundColor = std::get<QColor>(payload);
            return;
        case Part::Kind::color:
            color = std::get<QColor>(payload);
            return;
        case Part::Kind::underline:
            underline = std::get<LineStyle>(payload);
            return;
        case Part::Kind::strikethrough:
            strikethrough = std::get<LineStyle>(payload);
            return;
        case Part::Kind::baselineOffset:
            baselineOffset = std::get<double>(payload);
            return;
        case Part::Kind::ligatures:
            ligatures = std::get<Ligatures>(payload);
            return;
        case Part::Kind::alignment:
            alignment = std::get<platform::TextAlignment>(payload);
            return;
        case Part::Kind::tracking:
            tracking = std::get<Tracking>(payload);
            return;
        case Part::Kind::lineSpacing:
            lineSpacing = std::get<double>(payload);
            return;
        case Part::Kind::paragraphSpacingAfter:
            paragraphSpacingAfter = std::get<double>(payload);
            return;
        case Part::Kind::firstLineHeadIndent:
            firstLineHeadIndent = std::get<double>(payload);
            return;
        case Part::Kind::headIndent:
            headIndent = std::get<double>(payload);
            return;
        case Part::Kind::tailIndent:
            tailIndent = std::get<double>(payload);
            return;
        case Part::Kind::lineBreakMode:
            lineBreakMode = std::get<platform::LineBreakMode>(payload);
            return;
        case Part::Kind::minimumLineHeight:
            minimumLineHeight = std::get<double>(payload);
            return;
        case Part::Kind::maximumLineHeight:
            maximumLineHeight = std::get<double>(payload);
            return;
        case Part::Kind::baseWritingDirection:
            baseWritingDirection = std::get<platform::WritingDirection>(payload);
            return;
        case Part::Kind::lineHeightMultiple:
            lineHeightMultiple = std::get<double>(payload);
            return;
        case Part::Kind::paragraphSpacingBefore:
            paragraphSpacingBefore = std::get<double>(payload);
            return;
        case Part::Kind::hyphenationFactor:
            hyphenationFactor = std::get<float>(payload);
            return;
        // The given rules come first and the special-character rules are appended after them. Both
        // become one new styler that replaces any earlier xmlStyler. The shared rule list is
        // copied into rules, so the list itself is left unchanged.
        case Part::Kind::xmlRules: {
            std::vector<XMLStyleRule> rules =
                *std::get<std::shared_ptr<const std::vector<XMLStyleRule>>>(payload);
            const std::vector<XMLStyleRule> specials = specialCharacterRules();
            rules.insert(rules.end(), specials.begin(), specials.end());
            xmlStyler = std::make_shared<const XMLStyleRule::Styler>(std::move(rules));
            return;
        }
        case Part::Kind::xmlStyler:
            xmlStyler = std::get<std::shared_ptr<const XMLStyler>>(payload);
            return;
        case Part::Kind::transform:
            transform = std::get<Transform>(payload);
            return;
        case Part::Kind::emphasis:
            emphasis = std::get<Emphasis>(payload);
            return;
        case Part::Kind::style:
            // A style part is merged rather than assigned, so only the fields set in the nested
            // style override this one.
            merge(*std::get<std::shared_ptr<const StringStyle>>(payload));
            return;
        case Part::Kind::xml:
            // Replaces any styler set by an earlier xmlRules or xmlStyler part.
            xmlStyler = defaultXMLStyler();
            return;
        default:
            applyFeaturePart(*this, part, payload);
    }
}

// Layers other over this style: each field set in other wins, and each field it leaves unset keeps
// this style's value.
void StringStyle::merge(const StringStyle& other) {
    // Extra attributes are united key by key; on a shared key other's value wins, and keys found
    // only in this style stay.
    for (const auto& [name, value] : other.extraAttributes) {
        extraAttributes.insert_or_assign(name, value);
    }
    takeIfSet(font, other.font);
    takeIfSet(link, other.link);
    takeIfSet(backgroundColor, other.backgroundColor);
    takeIfSet(color, other.color);
    takeIfSet(underline, other.underline);
    takeIfSet(strikethrough, other.strikethrough);
    takeIfSet(baselineOffset, other.baselineOffset);
    takeIfSet(ligatures, other.ligatures);
    takeIfSet(lineSpacing, other.lineSpacing);
    takeIfSet(paragraphSpacingAfter, other.paragraphSpacingAfter);
    takeIfSet(alignment, other.alignment);
    takeIfSet(firstLineHeadIndent, other.firstLineHeadIndent);
    takeIfSet(headIndent, other.headIndent);
    takeIfSet(tailIndent, other.tailIndent);
    takeIfSet(lineBreakMode, other.lineBreakMode);
    takeIfSet(minimumLineHeight, other.minimumLineHeight);
    takeIfSet(maximumLineHeight, other.maximumLineHeight);
    takeIfSet(baseWritingDirection, other.baseWritingDirection);
    takeIfSet(lineHeightMultiple, other.lineHeightMultiple);
    takeIfSet(paragraphSpacingBefore, other.paragraphSpacingBefore);
    takeIfSet(hyphenationFactor, other.hyphenationFactor);
    // Feature providers accumulate: this style's providers come first, then other's.
    fontFeatureProviders.insert(fontFeatureProviders.end(), other.fontFeatureProviders.begin(),
                                other.fontFeatureProviders.end());
    takeIfSet(numberCase, other.numberCase);
    takeIfSet(numberSpacing, other.numberSpacing);
    takeIfSet(fractions, other.fractions);
    takeIfSet(superscript, other.superscript);
    takeIfSet(subscript, other.subscript);
    takeIfSet(ordinals, other.ordinals);
    takeIfSet(scientificInferiors, other.scientificInferiors);
    // Unlike apply, a non-empty set here replaces this style's set wholesale: {fromUppercase}
    // merged with {fromLowercase} gives {fromLowercase}, whereas applying both parts gives both.
    if (!other.smallCaps.empty()) {
        smallCaps = other.smallCaps;
    }
    stylisticAlternates.combine(other.stylisticAlternates);
    contextualAlternates.combine(other.contextualAlternates);
    // When both styles have emphasis, the two are united with operator |, so flags from either
    // side survive.
    if (other.emphasis) {
        emphasis = emphasis ? (*emphasis | *other.emphasis) : *other.emphasis;
    }
    takeIfSet(tracking, other.tracking);
    // A null styler in other keeps this style's styler.
    if (other.xmlStyler) {
        xmlStyler = other.xmlStyler;
    }
    takeIfSet(transform, other.transform);
}

// Copy-and-merge form; neither style changes.
StringStyle StringStyle::merging(const StringStyle& other) const {
    StringStyle copy = *this;
    copy.merge(other);
    return copy;
}

}  // namespace damask
