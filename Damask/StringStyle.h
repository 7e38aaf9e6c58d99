#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "Damask/Alternates.h"
#include "Damask/Emphasis.h"
#include "Damask/FeatureProvider.h"
#include "Damask/FontFeatures.h"
#include "Damask/Tracking.h"
#include "Damask/Transform.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/UnderlineStyle.h"

namespace damask {

class XMLStyler;
class XMLStyleRule;

// An underline or strikethrough: the line style (platform::underline values,
// combined by or) and its colour, or the text colour when it has none.
struct LineStyle {
    int style = platform::underline::kSingle;
    std::optional<QColor> color;
    bool operator==(const LineStyle&) const = default;
};

// ----- String style
//
// A bundle of optional text attributes from which attribute dictionaries and
// styled strings are made. Every property may be unset (nothing, an empty
// dictionary, list or set, every alternates switch unset); an unset property
// contributes nothing, and merging never lets an unset property erase a set one.
// A value: copies are independent.
class StringStyle {
public:
    class Part;

    // ----- Properties, in declaration order

    platform::AttributeDictionary extraAttributes;
    std::optional<platform::Font> font;
    std::optional<QUrl> link;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> color;
    std::optional<LineStyle> underline;
    std::optional<LineStyle> strikethrough;
    std::optional<double> baselineOffset;
    std::optional<double> lineSpacing;
    std::optional<double> paragraphSpacingAfter;
    std::optional<platform::TextAlignment> alignment;
    std::optional<double> firstLineHeadIndent;
    std::optional<double> headIndent;
    std::optional<double> tailIndent;
    std::optional<platform::LineBreakMode> lineBreakMode;
    std::optional<double> minimumLineHeight;
    std::optional<double> maximumLineHeight;
    std::optional<platform::WritingDirection> baseWritingDirection;
    std::optional<double> lineHeightMultiple;
    std::optional<double> paragraphSpacingBefore;
    std::optional<float> hyphenationFactor;
    std::optional<Ligatures> ligatures;
    std::vector<FeatureProvider> fontFeatureProviders;
    std::optional<NumberCase> numberCase;
    std::optional<NumberSpacing> numberSpacing;
    std::optional<Fractions> fractions;
    std::optional<bool> superscript;
    std::optional<bool> subscript;
    std::optional<bool> ordinals;
    std::optional<bool> scientificInferiors;
    std::set<SmallCaps> smallCaps;
    StylisticAlternates stylisticAlternates;
    ContextualAlternates contextualAlternates;
    std::optional<Emphasis> emphasis;
    std::optional<Tracking> tracking;
    // Shared and immutable; two styles hold the same styler when they hold the same object.
    std::shared_ptr<const XMLStyler> xmlStyler;
    std::optional<Transform> transform;

    // ----- Building

    // The empty style: every property unset.
    StringStyle() = default;
    // The empty style with every part applied in order.
    StringStyle(std::initializer_list<Part> parts);
    explicit StringStyle(const std::vector<Part>& parts);

    // Applies one part: most parts set their property (the last one wins);
    // `fontFeature` appends, `smallCaps` inserts, the alternates merge switch by
    // switch, `style` merges a whole style and `xml` takes the default XML styler.
    void apply(const Part& part);
    // A copy with every part applied in order.
    StringStyle applying(const std::vector<Part>& parts) const;

    // Every property `other` sets wins over this style's: extra attributes are
    // written over this style's entries, feature providers are appended, a
    // non-empty small-caps set replaces this one's, alternates merge switch by
    // switch, and two emphases unite.
    void merge(const StringStyle& other);
    StringStyle merging(const StringStyle& other) const;

    // ----- Attributes

    // The attributes this style gives text: only what it sets, plus a paragraph
    // style when the resulting one differs from the default, the font rebuilt
    // with the style's features and emphasis, and kerning from tracking.
    platform::AttributeDictionary attributeDictionary() const;

    // This style's attributes laid under `existing` ones (none: the style's own).
    // The existing values win, except that paragraph styles merge setting by
    // setting and lists under the transformations attribute are joined.
    platform::AttributeDictionary attributeDictionary(const platform::AttributeDictionary* existing) const;

    // `text` styled by this style over `existing` attributes. With an XML styler
    // the text is parsed as tagged text first; text that does not parse is
    // styled as it stands, tags and all. A transform then changes the case of
    // every run.
    platform::AttributedString makeAttributedString(
        const QString& text, const platform::AttributeDictionary* existing = nullptr) const;

    // Styles with equal properties are equal; XML stylers compare by identity.
    bool operator==(const StringStyle&) const = default;
};

// The paragraph style to edit for `attributes`: a copy of the one they hold, or
// a default paragraph style when they hold none (or something else).
platform::ParagraphStyle mutableParagraphStyle(const platform::AttributeDictionary& attributes);

// `existing` with every setting that it leaves at the default taken from `style`;
// default tab stops are replaced by `style`'s.
platform::ParagraphStyle mergedParagraphStyle(const platform::ParagraphStyle& existing,
                                              const platform::ParagraphStyle& style);

// ----- Style parts
//
// One step in building a style. Made by the static functions below, one per kind.
class StringStyle::Part {
public:
    enum class Kind {
        extraAttributes,
        font,
        link,
        backgroundColor,
        color,
        underline,
        strikethrough,
        baselineOffset,
        ligatures,
        alignment,
        tracking,
        lineSpacing,
        paragraphSpacingAfter,
        firstLineHeadIndent,
        headIndent,
        tailIndent,
        lineBreakMode,
        minimumLineHeight,
        maximumLineHeight,
        baseWritingDirection,
        lineHeightMultiple,
        paragraphSpacingBefore,
        hyphenationFactor,
        xmlRules,
        xmlStyler,
        transform,
        fontFeature,
        numberSpacing,
        numberCase,
        fractions,
        superscript,
        subscript,
        ordinals,
        scientificInferiors,
        smallCaps,
        stylisticAlternates,
        contextualAlternates,
        emphasis,
        style,
        xml,
    };

    static Part extraAttributes(platform::AttributeDictionary attributes);
    static Part font(platform::Font font);
    static Part link(QUrl url);
    static Part backgroundColor(QColor color);
    static Part color(QColor color);
    static Part underline(int style, std::optional<QColor> color = std::nullopt);
    static Part strikethrough(int style, std::optional<QColor> color = std::nullopt);
    static Part baselineOffset(double offset);
    static Part ligatures(Ligatures ligatures);
    static Part alignment(platform::TextAlignment alignment);
    static Part tracking(Tracking tracking);
    static Part lineSpacing(double value);
    static Part paragraphSpacingAfter(double value);
    static Part firstLineHeadIndent(double value);
    static Part headIndent(double value);
    static Part tailIndent(double value);
    static Part lineBreakMode(platform::LineBreakMode mode);
    static Part minimumLineHeight(double value);
    static Part maximumLineHeight(double value);
    static Part baseWritingDirection(platform::WritingDirection direction);
    static Part lineHeightMultiple(double value);
    static Part paragraphSpacingBefore(double value);
    static Part hyphenationFactor(float value);
    // A styler over `rules` followed by the special-character rules.
    static Part xmlRules(std::vector<XMLStyleRule> rules);
    static Part xmlStyler(std::shared_ptr<const XMLStyler> styler);
    static Part transform(Transform transform);
    static Part fontFeature(FeatureProvider provider);
    static Part numberSpacing(NumberSpacing value);
    static Part numberCase(NumberCase value);
    static Part fractions(Fractions value);
    static Part superscript(bool on);
    static Part subscript(bool on);
    static Part ordinals(bool on);
    static Part scientificInferiors(bool on);
    static Part smallCaps(SmallCaps value);
    static Part stylisticAlternates(StylisticAlternates value);
    static Part contextualAlternates(ContextualAlternates value);
    static Part emphasis(Emphasis value);
    static Part style(StringStyle style);
    // The default XML styler in force when the part is applied.
    static Part xml();

    Kind kind() const { return kind_; }
    // A readable form of the part, for messages.
    QString description() const;

private:
    friend class StringStyle;
    using Payload =
        std::variant<std::monostate, platform::AttributeDictionary, platform::Font, QUrl, QColor, LineStyle,
                     double, float, Ligatures, platform::TextAlignment, Tracking, platform::LineBreakMode,
                     platform::WritingDirection, std::shared_ptr<const std::vector<XMLStyleRule>>,
                     std::shared_ptr<const XMLStyler>, Transform, FeatureProvider, NumberSpacing, NumberCase,
                     Fractions, bool, SmallCaps, StylisticAlternates, ContextualAlternates, Emphasis,
                     std::shared_ptr<const StringStyle>>;

    Part(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    Payload payload_;
};

using StylePart = StringStyle::Part;

}  // namespace damask
