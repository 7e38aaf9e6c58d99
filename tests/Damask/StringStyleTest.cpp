/*
 * Tests how a StringStyle is built from a list of Part values and how two styles combine. Building
 * a style applies its parts in order: a part with one value replaces the earlier one, while
 * feature providers and small-caps cases add up. Calling merge or merging on a receiver takes
 * every property the argument sets. Extra attributes and feature providers are joined and emphasis
 * is united, so both sides survive. The XML styler parts set the whole styler at once, and
 * Part::xml reads the process-wide default styler at the moment the part is made.
 */
#include <gtest/gtest.h>

#include "Damask/StringStyle.h"
#include "Damask/XMLStyleRule.h"
#include "DamaskTestSupport.h"

namespace damask {
namespace {

using namespace damask::testing;

// A style built from no parts must equal the default-constructed one and leave every optional,
// container and styler property unset or empty.
TEST(StringStyle, NoPartsGiveTheEmptyStyle) {
    const StringStyle style{};
    EXPECT_EQ(style, StringStyle());
    EXPECT_FALSE(style.font);
    EXPECT_TRUE(style.extraAttributes.empty());
    EXPECT_TRUE(style.fontFeatureProviders.empty());
    EXPECT_TRUE(style.smallCaps.empty());
    EXPECT_EQ(style.stylisticAlternates, StylisticAlternates());
    EXPECT_FALSE(style.xmlStyler);
}

// The second colour part overwrites the first, and the background part placed between them stays
// unaffected.
TEST(StringStyle, LaterSingleValuedPartWins) {
    const StringStyle style{Part::color(kRed), Part::backgroundColor(kYellow), Part::color(kBlue)};
    EXPECT_EQ(style.color, kBlue);
    EXPECT_EQ(style.backgroundColor, kYellow);
}

// Feature providers keep the order of their parts in a vector, while small-caps cases are inserted
// into a set, so both cases are kept.
TEST(StringStyle, PartsThatAddKeepEverything) {
    const FeatureProvider a = NumberCase::upper;
    const FeatureProvider b = Fractions::diagonal;
    const StringStyle style{Part::fontFeature(a), Part::fontFeature(b),
                            Part::smallCaps(SmallCaps::fromUppercase),
                            Part::smallCaps(SmallCaps::fromLowercase)};
    EXPECT_EQ(style.fontFeatureProviders, (std::vector<FeatureProvider>{a, b}));
    EXPECT_EQ(style.smallCaps, (std::set<SmallCaps>{SmallCaps::fromUppercase, SmallCaps::fromLowercase}));
}

// Inside one construction the second emphasis part replaces the first. merge ORs the two values
// instead, so bold merged with italic gives both. Merging into a style without emphasis just takes
// the argument's value.
TEST(StringStyle, EmphasisPartReplacesWhileMergingUnites) {
    const StringStyle applied{Part::emphasis(Emphasis::bold()), Part::emphasis(Emphasis::italic())};
    EXPECT_EQ(applied.emphasis, Emphasis::italic());

    StringStyle bold{Part::emphasis(Emphasis::bold())};
    bold.merge(StringStyle{Part::emphasis(Emphasis::italic())});
    EXPECT_EQ(bold.emphasis, Emphasis::bold() | Emphasis::italic());

    StringStyle none;
    none.merge(StringStyle{Part::emphasis(Emphasis::italic())});
    EXPECT_EQ(none.emphasis, Emphasis::italic());
}

// merging replaces the receiver's whole small-caps set with the argument's unless the argument's
// set is empty. So {fromUppercase} merged with {fromLowercase} gives only {fromLowercase}, and
// merging the empty style keeps {fromUppercase}.
TEST(StringStyle, MergingSmallCapsReplacesTheWholeSetUnlessEmpty) {
    const StringStyle upper{Part::smallCaps(SmallCaps::fromUppercase)};
    EXPECT_EQ(upper.merging(StringStyle()).smallCaps, std::set<SmallCaps>{SmallCaps::fromUppercase});
    EXPECT_EQ(upper.merging(StringStyle{Part::smallCaps(SmallCaps::fromLowercase)}).smallCaps,
              std::set<SmallCaps>{SmallCaps::fromLowercase});
    // A part inserts instead.
    EXPECT_EQ(upper.applying({Part::smallCaps(SmallCaps::fromLowercase)}).smallCaps,
              (std::set<SmallCaps>{SmallCaps::fromUppercase, SmallCaps::fromLowercase}));
}

// Two extraAttributes parts leave only the second dictionary. A style part merges key by key
// instead: "k" takes the later value 3 and "j" keeps 2 from the first dictionary.
TEST(StringStyle, ExtraAttributesPartReplacesWhileStylePartMerges) {
    const platform::AttributeDictionary kj{{"k", 1}, {"j", 2}};
    const platform::AttributeDictionary k3{{"k", 3}};

    const StringStyle replaced{Part::extraAttributes(kj), Part::extraAttributes(k3)};
    EXPECT_EQ(replaced.extraAttributes, k3);

    const StringStyle merged{Part::extraAttributes(kj), Part::style(StringStyle{Part::extraAttributes(k3)})};
    EXPECT_EQ(merged.extraAttributes, (platform::AttributeDictionary{{"k", 3}, {"j", 2}}));
}

// Even with an empty rule list, xmlRules builds a Styler holding twice as many rules as
// everyCase() has entries. A later xmlStyler part then replaces that styler outright. Two
// Part::xml() parts share the same default styler pointer.
TEST(StringStyle, XmlPartsSetTheStylerWhole) {
    const StringStyle rulesOnly{Part::xmlRules({})};
    const auto* styler = dynamic_cast<const XMLStyleRule::Styler*>(rulesOnly.xmlStyler.get());
    ASSERT_NE(styler, nullptr);
    EXPECT_EQ(styler->rules().size(), 2 * everyCase().size());

    const auto own = std::make_shared<const XMLStyleRule::Styler>(std::vector<XMLStyleRule>{});
    const StringStyle later{Part::xmlRules({}), Part::xmlStyler(own)};
    EXPECT_EQ(later.xmlStyler, own);

    const StringStyle first{Part::xml()};
    const StringStyle second{Part::xml()};
    EXPECT_EQ(first.xmlStyler, second.xmlStyler);
    EXPECT_EQ(first.xmlStyler, defaultXMLStyler());
}

// The default styler is put back before any expectation runs, so the process-wide default is
// restored for later tests. The style built before the swap keeps the old pointer, which shows the
// default is read when the part is built.
TEST(StringStyle, XmlPartTakesTheStylerInForceWhenApplied) {
    const auto previous = defaultXMLStyler();
    const StringStyle before{Part::xml()};
    const auto replacement = std::make_shared<const XMLStyleRule::Styler>(std::vector<XMLStyleRule>{});
    setDefaultXMLStyler(replacement);
    const StringStyle after{Part::xml()};
    setDefaultXMLStyler(previous);
    EXPECT_EQ(before.xmlStyler, previous);
    EXPECT_EQ(after.xmlStyler, replacement);
}

// Merging replaces the underline LineStyle as a whole, so the receiver's red colour does not
// survive. The argument, which has no colour, leaves the colour as nullopt.
TEST(StringStyle, MergedUnderlineIsTakenWhole) {
    StringStyle doubleRed{Part::underline(platform::underline::kDouble, kRed)};
    doubleRed.merge(StringStyle{Part::underline(platform::underline::kSingle)});
    EXPECT_EQ(doubleRed.underline, (LineStyle{platform::underline::kSingle, std::nullopt}));
}

// Merging the empty style into a style with a dozen properties set must change none of them. The
// argument sets nothing, so nothing is taken.
TEST(StringStyle, MergingTheEmptyStyleChangesNothing) {
    const StringStyle full{Part::font(platform::Font("Menlo-Regular", 12)),
                           Part::color(kRed),
                           Part::underline(platform::underline::kDouble, kBlue),
                           Part::lineSpacing(3),
                           Part::alignment(platform::TextAlignment::center),
                           Part::fontFeature(NumberCase::lower),
                           Part::smallCaps(SmallCaps::fromLowercase),
                           Part::stylisticAlternates(StylisticAlternates::one(true)),
                           Part::emphasis(Emphasis::bold()),
                           Part::tracking(Tracking::adobe(50)),
                           Part::transform(Transform::uppercase()),
                           Part::extraAttributes({{"k", 1}})};
    EXPECT_EQ(full.merging(StringStyle()), full);
}

// A style with every property set; the two variants differ in every one of them.
StringStyle everyPropertySet(bool variant) {
    // Scales every numeric value by variant: false gives n = 1 and true gives n = 2. For example,
    // the font is 10 against 20 points and the line spacing 3 against 6, so every numeric property
    // differs between the two variants.
    const double n = variant ? 2 : 1;
    return StringStyle{
        Part::extraAttributes({{variant ? "k2" : "k1", 1}}),
        Part::font(platform::Font("Menlo-Regular", 10 * n)),
        Part::link(QUrl(variant ? "https://example.org/b" : "https://example.org/a")),
        Part::backgroundColor(variant ? kYellow : kGreen),
        Part::color(variant ? kBlue : kRed),
        Part::underline(variant ? platform::underline::kDouble : platform::underline::kSingle),
        Part::strikethrough(platform::underline::kThick, variant ? kRed : kBlue),
        Part::baselineOffset(n),
        Part::ligatures(variant ? Ligatures::all : Ligatures::disabled),
        Part::alignment(variant ? platform::TextAlignment::right : platform::TextAlignment::center),
        Part::tracking(variant ? Tracking::adobe(n) : Tracking::point(n)),
        Part::lineSpacing(3 * n),
        Part::paragraphSpacingAfter(4 * n),
        Part::firstLineHeadIndent(5 * n),
        Part::headIndent(6 * n),
        Part::tailIndent(7 * n),
        Part::lineBreakMode(variant ? platform::LineBreakMode::byClipping
                                    : platform::LineBreakMode::byTruncatingTail),
        Part::minimumLineHeight(8 * n),
        Part::maximumLineHeight(9 * n),
        Part::baseWritingDirection(variant ? platform::WritingDirection::rightToLeft
                                           : platform::WritingDirection::leftToRight),
        Part::lineHeightMultiple(1.5 * n),
        Part::paragraphSpacingBefore(10 * n),
        Part::hyphenationFactor(variant ? 0.5f : 0.25f),
        Part::xmlRules({}),
        Part::transform(variant ? Transform::uppercase() : Transform::lowercase()),
        Part::fontFeature(variant ? FeatureProvider(NumberCase::upper)
                                  : FeatureProvider(Fractions::vertical)),
        Part::numberSpacing(variant ? NumberSpacing::proportional : NumberSpacing::monospaced),
        Part::numberCase(variant ? NumberCase::upper : NumberCase::lower),
        Part::fractions(variant ? Fractions::diagonal : Fractions::disabled),
        Part::superscript(variant),
        Part::subscript(!variant),
        Part::ordinals(variant),
        Part::scientificInferiors(!variant),
        Part::smallCaps(variant ? SmallCaps::fromLowercase : SmallCaps::fromUppercase),
        Part::stylisticAlternates(StylisticAlternates::one(variant)),
        Part::contextualAlternates(ContextualAlternates::swashAlternates(variant)),
        Part::emphasis(variant ? Emphasis::italic() : Emphasis::bold()),
    };
}

// The first check shows that an empty receiver ends up exactly equal to the argument. The expected
// result is then the argument with three joined properties. The extra attributes hold both "k1"
// and "k2". The feature providers list the receiver's first and the argument's after it. Emphasis
// is bold united with italic.
TEST(StringStyle, MergeTakesEachPropertyTheArgumentSets) {
    const StringStyle receiver = everyPropertySet(false);
    const StringStyle argument = everyPropertySet(true);
    EXPECT_EQ(StringStyle().merging(argument), argument);

    // Single values and sets are the argument's; the rest are joined.
    StringStyle expected = argument;
    expected.extraAttributes = {{"k1", 1}, {"k2", 1}};
    expected.fontFeatureProviders = {Fractions::vertical, NumberCase::upper};
    expected.emphasis = Emphasis::bold() | Emphasis::italic();
    EXPECT_EQ(receiver.merging(argument), expected);
}

// Each alternates part sets one switch and leaves the others. Switch 1 from the first stylistic
// part and switch 2 from the second both remain, and the same holds for the two contextual
// switches.
TEST(StringStyle, AlternatesPartsMergeSwitchBySwitch) {
    const StringStyle style{Part::stylisticAlternates(StylisticAlternates::one(true)),
                            Part::stylisticAlternates(StylisticAlternates::two(false)),
                            Part::contextualAlternates(ContextualAlternates::swashAlternates(true)),
                            Part::contextualAlternates(ContextualAlternates::contextualAlternates(false))};
    EXPECT_EQ(style.stylisticAlternates.switchAt(1), true);
    EXPECT_EQ(style.stylisticAlternates.switchAt(2), false);
    EXPECT_EQ(style.contextualAlternates.swashAlternates(), true);
    EXPECT_EQ(style.contextualAlternates.contextualAlternates(), false);
}

// The receiver's colour survives because the argument has none. The line spacing becomes the
// argument's 5, and the providers append the argument's after the receiver's. An explicit
// superscript(false) counts as set and overrides true. merging returns a new style and leaves the
// receiver as it was.
TEST(StringStyle, MergeTakesEverySetPropertyOfTheArgument) {
    const StringStyle receiver{Part::color(kRed), Part::lineSpacing(2), Part::fontFeature(NumberCase::upper),
                               Part::superscript(true)};
    const StringStyle argument{Part::lineSpacing(5), Part::fontFeature(NumberSpacing::monospaced),
                               Part::tracking(Tracking::point(1)), Part::superscript(false)};
    const StringStyle merged = receiver.merging(argument);
    EXPECT_EQ(merged.color, kRed);
    EXPECT_EQ(merged.lineSpacing, 5);
    EXPECT_EQ(merged.fontFeatureProviders,
              (std::vector<FeatureProvider>{NumberCase::upper, NumberSpacing::monospaced}));
    EXPECT_EQ(merged.tracking, Tracking::point(1));
    EXPECT_EQ(merged.superscript, false);
    // The receiver is unchanged.
    EXPECT_EQ(receiver.lineSpacing, 2);
}

// Covers the parts not checked by other tests; a negative tail indent (-7) is stored as given.
TEST(StringStyle, EveryPartSetsItsProperty) {
    const QUrl url(QStringLiteral("https://example.org"));
    const StringStyle style{Part::link(url),
                            Part::strikethrough(platform::underline::kThick, kGreen),
                            Part::baselineOffset(2),
                            Part::ligatures(Ligatures::all),
                            Part::paragraphSpacingAfter(4),
                            Part::firstLineHeadIndent(5),
                            Part::headIndent(6),
                            Part::tailIndent(-7),
                            Part::lineBreakMode(platform::LineBreakMode::byClipping),
                            Part::minimumLineHeight(8),
                            Part::maximumLineHeight(9),
                            Part::baseWritingDirection(platform::WritingDirection::rightToLeft),
                            Part::lineHeightMultiple(1.5),
                            Part::paragraphSpacingBefore(10),
                            Part::hyphenationFactor(0.5f),
                            Part::numberSpacing(NumberSpacing::proportional),
                            Part::numberCase(NumberCase::lower),
                            Part::fractions(Fractions::vertical),
                            Part::subscript(true),
                            Part::ordinals(false),
                            Part::scientificInferiors(true)};
    EXPECT_EQ(style.link, url);
    EXPECT_EQ(style.strikethrough, (LineStyle{platform::underline::kThick, kGreen}));
    EXPECT_EQ(style.baselineOffset, 2);
    EXPECT_EQ(style.ligatures, Ligatures::all);
    EXPECT_EQ(style.paragraphSpacingAfter, 4);
    EXPECT_EQ(style.firstLineHeadIndent, 5);
    EXPECT_EQ(style.headIndent, 6);
    EXPECT_EQ(style.tailIndent, -7);
    EXPECT_EQ(style.lineBreakMode, platform::LineBreakMode::byClipping);
    EXPECT_EQ(style.minimumLineHeight, 8);
    EXPECT_EQ(style.maximumLineHeight, 9);
    EXPECT_EQ(style.baseWritingDirection, platform::WritingDirection::rightToLeft);
    EXPECT_EQ(style.lineHeightMultiple, 1.5);
    EXPECT_EQ(style.paragraphSpacingBefore, 10);
    EXPECT_EQ(style.hyphenationFactor, 0.5f);
    EXPECT_EQ(style.numberSpacing, NumberSpacing::proportional);
    EXPECT_EQ(style.numberCase, NumberCase::lower);
    EXPECT_EQ(style.fractions, Fractions::vertical);
    EXPECT_EQ(style.subscript, true);
    EXPECT_EQ(style.ordinals, false);
    EXPECT_EQ(style.scientificInferiors, true);
}

TEST(StringStyle, PartDescriptionNamesTheCaseAndValue) {
    // A part with a value is described as name(value), and a part without one is described by its
    // name alone.
    EXPECT_EQ(Part::lineSpacing(4).description(), QStringLiteral("lineSpacing(4)"));
    EXPECT_EQ(Part::xml().description(), QStringLiteral("xml"));
}

}  // namespace
}  // namespace damask
