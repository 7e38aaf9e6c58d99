/*
 * Tests for turning XML-marked text into an AttributedString. Each test goes through
 * `composedOfXML` (directly or via the `parsed` helper) or through
 * `StringStyle::makeAttributedString`, then checks the resulting string, its runs and its
 * attributes. The tests cover how element rules, registries and stylers combine, and where parse
 * errors are reported relative to the caller's text. They also show that a hostile or oversized
 * input either fails with an error or yields bounded output. Tests that swap the global
 * unregistered-style handler put the previous handler back before asserting, so later tests see
 * the original.
 */
#include <gtest/gtest.h>

#include "Damask/XMLBuilder.h"
#include "Damask/XMLStyleRule.h"
#include "DamaskTestSupport.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/TempDir.h"

namespace damask {
namespace {

using namespace damask::testing;

// Base font for most tests; kBold carries only emphasis, so where it applies the font's families
// still come from this base (checked in the first test).
const platform::Font kBase("Menlo-Regular", 12);
const StringStyle kBaseStyle{Part::font(kBase)};
const StringStyle kBold{Part::emphasis(Emphasis::bold())};

// Yields null when no font attribute covers `index`, so callers dereference it only where a font
// is expected.
const platform::Font* fontAt(const AttributedString& text, qsizetype index) {
    const AttributeValue* value = text.attribute(attribute::kFont, index);
    return value ? value->get<platform::Font>() : nullptr;
}

// Records a failed test with the parser's message when parsing fails, but still returns an empty
// AttributedString so the calling test can go on.
AttributedString parsed(const QString& xml, std::vector<XMLStyleRule> rules,
                        const StringStyle& base = kBaseStyle, XMLParsingOptions options = {}) {
    XMLParseResult result = composedOfXML(xml, base, std::move(rules), options);
    EXPECT_TRUE(result.attributedString) << (result.error ? result.error->message.toStdString() : "");
    return result.attributedString.value_or(AttributedString());
}

TEST(XMLBuilder, StyledElementMakesItsOwnRun) {
    // Indices in this text: 0 is "a", 2 starts "bold", 7 starts "word".
    const AttributedString text = parsed("a <b>bold</b> word", {XMLStyleRule::style("b", kBold)});
    EXPECT_EQ(text.string(), QStringLiteral("a bold word"));
    EXPECT_EQ(runTexts(text), (QStringList{"a ", "bold", " word"}));
    EXPECT_FALSE(fontAt(text, 0)->isBold());
    EXPECT_TRUE(fontAt(text, 2)->isBold());
    EXPECT_EQ(fontAt(text, 2)->families(), kBase.families());
    EXPECT_FALSE(fontAt(text, 7)->isBold());
}

// The inner element's color replaces the outer one (blue over red), while the emphases add up to
// bold and italic.
TEST(XMLBuilder, NestedElementsMergeOutsideIn) {
    const AttributedString text = parsed(
        "<b><i>x</i></b>",
        {XMLStyleRule::style("b", StringStyle{Part::color(kRed), Part::emphasis(Emphasis::bold())}),
         XMLStyleRule::style("i", StringStyle{Part::color(kBlue), Part::emphasis(Emphasis::italic())})});
    ASSERT_EQ(text.string(), QStringLiteral("x"));
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kBlue));
    EXPECT_TRUE(fontAt(text, 0)->isBold());
    EXPECT_TRUE(fontAt(text, 0)->isItalic());
}

// The style's empty rule list still turns DMK elements into characters, and each inserted
// character shares the surrounding style, leaving a single run.
TEST(XMLBuilder, SpecialCharacterElementsInsertTheirCharacter) {
    const StringStyle style{Part::color(kRed), Part::xmlRules({})};
    struct Case {
        QString xml;
        QString expected;
    };
    for (const Case& c :
         {Case{"<DMK:tab/>", "\t"}, Case{"x<DMK:emDash/>y", QStringLiteral("x") + QChar(0x2014) + "y"},
          Case{"a<DMK:lineFeed/>b<DMK:noBreakSpace/>", QStringLiteral("a\nb") + QChar(0x00A0)}}) {
        const AttributedString text = style.makeAttributedString(c.xml);
        EXPECT_EQ(text.string(), c.expected);
        ASSERT_EQ(text.runs().size(), 1u);
        EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kRed));
    }
}

// The "[" and "]" take the element's green style, so they join "note" in one run instead of
// forming runs of their own.
TEST(XMLBuilder, EnterAndExitRulesInsertInTheElementsStyle) {
    const AttributedString text = parsed(
        "see <n>note</n>!", {XMLStyleRule::style("n", StringStyle{Part::color(kGreen)}),
                             XMLStyleRule::enter("n", Piece("[")), XMLStyleRule::exit("n", Piece("]"))});
    EXPECT_EQ(text.string(), QStringLiteral("see [note]!"));
    EXPECT_EQ(runTexts(text), (QStringList{"see ", "[note]", "!"}));
}

// An element with no matching rule loses its tags but keeps its content.
TEST(XMLBuilder, UnnamedElementsVanishAndMissingRegistryNamesAreReported) {
    EXPECT_EQ(runTexts(parsed("<zz>hi</zz>", {})), QStringList{"hi"});

    QStringList names;
    const auto previous = NamedStyles::unregisteredStyleHandler();
    // The handler is global, so it is swapped only for the one parse and restored before any
    // assertion can stop the test.
    NamedStyles::setUnregisteredStyleHandler([&](const QString& name) { names << name; });
    const AttributedString text =
        parsed("<zz>hi</zz>",
               {XMLStyleRule::styles(std::make_shared<NamedStyles>(std::map<QString, StringStyle>{}))});
    NamedStyles::setUnregisteredStyleHandler(previous);
    EXPECT_EQ(text.string(), QStringLiteral("hi"));
    EXPECT_EQ(names, QStringList{"zz"});
}

TEST(XMLBuilder, MissingRegistryNameIsLoggedOncePerElement) {
    const auto registry = std::make_shared<NamedStyles>(std::map<QString, StringStyle>{});
    // Turns on the info level of the library's log category so that the warning reaches the
    // captured lines.
    const support::CapturedLog log(QStringLiteral("scrivloom.damask.info=true"));
    // A single element "x" must produce exactly one log line.
    const AttributedString text = parsed("a<x>b</x>c", {XMLStyleRule::styles(registry)});
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("scrivloom.damask: Requesting unregistered style x")});
    EXPECT_EQ(text.string(), QStringLiteral("abc"));
}

// The explicit rule comes after the registry in the list yet still wins: blue, not the registry's
// red.
TEST(XMLBuilder, StyleRuleWinsOverARegistryEntryWhereverItStands) {
    auto registry =
        std::make_shared<NamedStyles>(std::map<QString, StringStyle>{{"q", StringStyle{Part::color(kRed)}}});
    const AttributedString text =
        parsed("<q>x</q>",
               {XMLStyleRule::styles(registry), XMLStyleRule::style("q", StringStyle{Part::color(kBlue)})});
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kBlue));
}

// The empty registry comes first and the full one second; no color results, so the second registry
// is never asked.
TEST(XMLBuilder, OnlyTheFirstRegistryIsConsulted) {
    auto empty = std::make_shared<NamedStyles>(std::map<QString, StringStyle>{});
    auto full =
        std::make_shared<NamedStyles>(std::map<QString, StringStyle>{{"q", StringStyle{Part::color(kRed)}}});
    const auto previous = NamedStyles::unregisteredStyleHandler();
    // A no-op handler keeps the expected miss on "q" out of the log.
    NamedStyles::setUnregisteredStyleHandler([](const QString&) {});
    const AttributedString text =
        parsed("<q>x</q>", {XMLStyleRule::styles(empty), XMLStyleRule::styles(full)});
    NamedStyles::setUnregisteredStyleHandler(previous);
    EXPECT_EQ(text.attribute(attribute::kForegroundColor, 0), nullptr);
}

// Inside <outer> the rules in its style apply: "i" becomes green there, while the top-level "i"
// stays red. The exit rule for "outer" still fires because it comes from those inner rules.
TEST(XMLBuilder, ElementStyleMayBringRulesForItsContent) {
    const StringStyle inner{Part::xmlRules({XMLStyleRule::style("i", StringStyle{Part::color(kGreen)}),
                                            XMLStyleRule::exit("outer", Piece(")"))})};
    const AttributedString text = parsed(
        "<i>a</i><outer>(<i>b</i></outer>",
        {XMLStyleRule::style("outer", inner), XMLStyleRule::style("i", StringStyle{Part::color(kRed)})});
    EXPECT_EQ(text.string(), QStringLiteral("a(b)"));
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kRed));
    // In "a(b)", index 0 is "a" at top level and index 2 is "b" inside <outer>.
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 2), AttributeValue(kGreen));
}

TEST(XMLBuilder, ErrorsReportPositionsInTheCallersText) {
    // "ab <b>c</i>" has 11 characters; wrapped, the error sits at column 12, just past the ">" of
    // the mismatched "</i>".
    const XMLParseResult wrapped = composedOfXML("ab <b>c</i>", std::nullopt, std::vector<XMLStyleRule>{});
    ASSERT_TRUE(wrapped.error);
    EXPECT_FALSE(wrapped.attributedString);
    // Without wrapping, the text begins with "ab" rather than an element, so the parser gives up
    // at column 1.
    const XMLParseResult bare = composedOfXML("ab <b>c</i>", std::nullopt, std::vector<XMLStyleRule>{},
                                              XMLParsingOptions::doNotWrapXML());
    ASSERT_TRUE(bare.error);
    EXPECT_EQ(wrapped.error->line, 1);
    // The bare text fails on its first character, the wrapped one where the tags mismatch.
    EXPECT_EQ(wrapped.error->column, 12);
    EXPECT_EQ(bare.error->column, 1);
    EXPECT_FALSE(wrapped.error->message.isEmpty());
}

TEST(XMLBuilder, UnclosedElementIsReportedAtTheEndOfTheCallersText) {
    // The text is only 9 characters, yet the column is 36: an unclosed element is reported where
    // the parser reaches the end of its whole input.
    const XMLParseResult result = composedOfXML("a <b>bold", std::nullopt, std::vector<XMLStyleRule>{});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->line, 1);
    EXPECT_EQ(result.error->column, 36);
    // "<r>a <b>bold</r>" has 16 characters, so column 17 is just past its last ">".
    const XMLParseResult bare = composedOfXML("<r>a <b>bold</r>", std::nullopt, std::vector<XMLStyleRule>{},
                                              XMLParsingOptions::doNotWrapXML());
    ASSERT_TRUE(bare.error);
    EXPECT_EQ(bare.error->column, 17);
}

TEST(XMLBuilder, ErrorsOnLaterLinesKeepTheParsersColumn) {
    const XMLParseResult result =
        composedOfXML("line one\n<b>x</i>", std::nullopt, std::vector<XMLStyleRule>{});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->line, 2);
    EXPECT_EQ(result.error->column, 9);
}

TEST(XMLBuilder, MalformedTextThroughAStyleKeepsItsTags) {
    // "<br>" is never closed, so parsing fails; makeAttributedString then returns the raw text
    // with its tags kept, in one red run.
    const StringStyle style{Part::color(kRed), Part::xmlRules({XMLStyleRule::style("path", StringStyle{})})};
    const AttributedString text = style.makeAttributedString("<path>Newlines to <br></path>");
    EXPECT_EQ(text.string(), QStringLiteral("<path>Newlines to <br></path>"));
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kRed));
}

TEST(XMLBuilder, EmptyTextGivesEmptyResult) {
    const StringStyle style{Part::xmlRules({})};
    EXPECT_TRUE(style.makeAttributedString("").isEmpty());
}

TEST(XMLBuilder, PredefinedEntitiesAndCharacterReferencesAreDecoded) {
    // "&#x41;" and "&#66;" are the hexadecimal and decimal references for "A" and "B".
    EXPECT_EQ(parsed("&amp; &lt;&gt; &quot;&apos; &#x41;&#66;", {}).string(), QStringLiteral("& <> \"' AB"));
    // Decoded entities stay inside the surrounding text run.
    EXPECT_EQ(runTexts(parsed("fish &amp; chips", {})), QStringList{"fish & chips"});
}

TEST(XMLBuilder, CdataCommentsAndProcessingInstructionsAddNothing) {
    // Even the CDATA content "b" is dropped, not only the comment and the processing instruction.
    EXPECT_EQ(parsed("a<![CDATA[b]]><!-- c --><?pi d?>e", {}).string(), QStringLiteral("ae"));
}

// The prefix "x" is declared nowhere; the rule matches the full string "x:y".
TEST(XMLBuilder, NamespacePrefixesArePartOfTheName) {
    const AttributedString text =
        parsed("<x:y>z</x:y>", {XMLStyleRule::style("x:y", StringStyle{Part::color(kRed)})});
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kRed));
}

TEST(XMLBuilder, ElementAttributesReachTheStyler) {
    // A custom styler gives an element a color only when it has a "color" attribute; it never adds
    // a prefix or suffix.
    class AttributeColour : public XMLStyler {
    public:
        std::optional<StringStyle> style(const QString&, const XMLAttributes& attributes,
                                         const StringStyle&) const override {
            const auto found = attributes.find("color");
            if (found == attributes.end()) {
                return std::nullopt;
            }
            return StringStyle{Part::color(QColor(found->second))};
        }
        std::optional<Piece> prefix(const QString&, const XMLAttributes&) const override {
            return std::nullopt;
        }
        std::optional<Piece> suffix(const QString&) const override { return std::nullopt; }
    };
    const XMLParseResult result =
        composedOfXML("<c color=\"#ff0000\">r</c>", std::nullopt, std::make_shared<const AttributeColour>());
    ASSERT_TRUE(result.attributedString);
    EXPECT_EQ(*result.attributedString->attribute(attribute::kForegroundColor, 0), AttributeValue(kRed));
}

// An element with this name inside the text is styled by its rule like any other element.
TEST(XMLBuilder, WrapperNameInsideTheTextIsAnOrdinaryElement) {
    const AttributedString text =
        parsed("<DamaskTopLevelContainer>x</DamaskTopLevelContainer>",
               {XMLStyleRule::style("DamaskTopLevelContainer", StringStyle{Part::color(kRed)})});
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 0), AttributeValue(kRed));
}

TEST(XMLBuilder, ExternalEntitiesAreNeverResolved) {
    // A real file is written so that a resolved entity would be visible as its content in the
    // output.
    support::TempDir folder;
    const QString secretPath = QString::fromStdString((folder / "secret.txt").string());
    support::writeFile(folder / "secret.txt", "SECRET");
    const QString xml =
        QStringLiteral("<!DOCTYPE r [<!ENTITY e SYSTEM \"file://%1\">]><r>a&e;b</r>").arg(secretPath);
    const XMLParseResult result =
        composedOfXML(xml, std::nullopt, std::vector<XMLStyleRule>{}, XMLParsingOptions::doNotWrapXML());
    // Either outcome passes: an error, or a string in which the entity's file content never
    // appears.
    if (result.attributedString) {
        EXPECT_FALSE(result.attributedString->string().contains("SECRET"));
    } else {
        ASSERT_TRUE(result.error);
    }
    // The document names an external DTD by URL; the parse must succeed and give "x" from the body
    // alone.
    const XMLParseResult remote =
        composedOfXML("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/none.dtd\"><r>x</r>", std::nullopt,
                      std::vector<XMLStyleRule>{}, XMLParsingOptions::doNotWrapXML());
    ASSERT_TRUE(remote.attributedString);
    EXPECT_EQ(remote.attributedString->string(), QStringLiteral("x"));
}

TEST(XMLBuilder, EntitiesNobodyDeclaredHereAreParseErrors) {
    // Under an external DTD (never loaded) the parser only warns about an
    // entity it does not know; the text would silently lose it.
    struct Case {
        const char* xml;
        XMLParsingOptions options;
    };
    // Each case uses an entity, "nbsp" or "copy", that nothing in the text declares, with or
    // without a DOCTYPE and with or without wrapping.
    const Case cases[] = {
        {"<!DOCTYPE r SYSTEM \"r.dtd\"><r>a&nbsp;b</r>", XMLParsingOptions::doNotWrapXML()},
        {"<!DOCTYPE r PUBLIC \"-//X//Y//EN\" \"r.dtd\"><r><b>a</b>&copy;</r>",
         XMLParsingOptions::doNotWrapXML()},
        {"<r>a&nbsp;b</r>", XMLParsingOptions::doNotWrapXML()},
        {"a&nbsp;b", XMLParsingOptions()},
    };
    for (const Case& c : cases) {
        const XMLParseResult result =
            composedOfXML(QString::fromUtf8(c.xml), std::nullopt, std::vector<XMLStyleRule>{}, c.options);
        EXPECT_FALSE(result.attributedString) << c.xml;
        ASSERT_TRUE(result.error) << c.xml;
        // The error must name the entity so the caller knows which one is undefined.
        EXPECT_TRUE(result.error->message.contains("nbsp") || result.error->message.contains("copy"))
            << result.error->message.toStdString();
    }
}

TEST(XMLBuilder, AnElementWithTooManyAttributesIsRefusedQuickly) {
    const auto element = [](int count) {
        QString xml = QStringLiteral("x\n<b");
        for (int i = 0; i < count; ++i) {
            xml += QStringLiteral(" a%1=\"%1\"").arg(i);
        }
        return xml + QStringLiteral(">y</b>");
    };
    // 256 attributes are still accepted.
    EXPECT_EQ(parsed(element(256), {}).string(), QStringLiteral("x\ny"));
    // 100 000 of them took the parser seconds; they are refused before it runs.
    const XMLParseResult many = composedOfXML(element(100000), std::nullopt, std::vector<XMLStyleRule>{});
    EXPECT_FALSE(many.attributedString);
    ASSERT_TRUE(many.error);
    EXPECT_EQ(many.error->line, 2);
    EXPECT_EQ(many.error->column, 1);
    // Columns count characters, as the parser's own errors do.
    for (const QString& before :
         {QStringLiteral("ab"), QStringLiteral("\u00E9\u00E9"), QStringLiteral("\U0001F600x")}) {
        // mid(2) drops the leading "x\n", so the tag follows `before` on the same line.
        const QString xml = before + element(300).mid(2);
        const XMLParseResult wrapped = composedOfXML(xml, std::nullopt, std::vector<XMLStyleRule>{});
        ASSERT_TRUE(wrapped.error);
        EXPECT_EQ(wrapped.error->column, 3) << before.toStdString();
        const XMLParseResult bare =
            composedOfXML(QStringLiteral("<r>") + xml + QStringLiteral("</r>"), std::nullopt,
                          std::vector<XMLStyleRule>{}, XMLParsingOptions::doNotWrapXML());
        ASSERT_TRUE(bare.error);
        // The "<r>" adds three columns, moving the tag from 3 to 6.
        EXPECT_EQ(bare.error->column, 6) << before.toStdString();
    }
    // What only looks like a start tag, in a comment or a CDATA section, is no element.
    const QString quoted = element(300).mid(2);
    EXPECT_EQ(parsed(QStringLiteral("<!--") + quoted + QStringLiteral("-->z"), {}).string(),
              QStringLiteral("z"));
    EXPECT_EQ(parsed(QStringLiteral("<![CDATA[") + quoted + QStringLiteral("]]>z"), {}).string(),
              QStringLiteral("z"));
    // 300 "=" signs inside one quoted value do not count as attributes.
    EXPECT_EQ(
        parsed(QStringLiteral("<c t=\"") + QString(300, u'=') + QStringLiteral("\">z</c>"), {}).string(),
        QStringLiteral("z"));
}

TEST(XMLBuilder, BillionLaughsDoesNotExpand) {
    // Nine levels, each referring ten times to the level below, would expand "lol" 10^9 times
    // (about three billion characters) if resolved.
    QString xml = QStringLiteral("<!DOCTYPE lolz [<!ENTITY lol \"lol\">");
    for (int level = 1; level <= 9; ++level) {
        xml += QStringLiteral("<!ENTITY lol%1 \"").arg(level);
        for (int i = 0; i < 10; ++i) {
            xml += level == 1 ? QStringLiteral("&lol;") : QStringLiteral("&lol%1;").arg(level - 1);
        }
        xml += QStringLiteral("\">");
    }
    xml += QStringLiteral("]><lolz>&lol9;</lolz>");
    const XMLParseResult bare =
        composedOfXML(xml, std::nullopt, std::vector<XMLStyleRule>{}, XMLParsingOptions::doNotWrapXML());
    if (bare.attributedString) {
        // Any output under 1000 characters shows the entities were not expanded.
        EXPECT_LT(bare.attributedString->length(), 1000);
    } else {
        EXPECT_TRUE(bare.error);
    }
    // Wrapped, the declaration is not even allowed.
    const XMLParseResult wrapped = composedOfXML(xml, std::nullopt, std::vector<XMLStyleRule>{});
    EXPECT_TRUE(wrapped.error);
    const StringStyle style{Part::xmlRules({})};
    // On failure, makeAttributedString gives back the input unchanged.
    EXPECT_EQ(style.makeAttributedString(xml).string(), xml);
}

TEST(XMLBuilder, LargeDeeplyNestedInputFinishes) {
    // About 5 MB: a nesting far deeper than the parser allows, then a long flat body.
    QString xml;
    xml.reserve(5'300'000);
    const int depth = 100'000;
    for (int i = 0; i < depth; ++i) {
        xml += QStringLiteral("<e>");
    }
    for (int i = 0; i < depth; ++i) {
        xml += QStringLiteral("</e>");
    }
    while (xml.size() < 5'000'000) {
        xml += QStringLiteral("<b>bold</b> and plain text, ");
    }
    const XMLParseResult deep =
        composedOfXML(xml, std::nullopt, std::vector<XMLStyleRule>{XMLStyleRule::style("e", kBold)});
    ASSERT_TRUE(deep.error);
    EXPECT_EQ(deep.error->line, 1);

    // Nesting within the parser's limit over a 5 MB body parses whole.
    QString nested;
    nested.reserve(5'300'000);
    // 200 levels stay within the limit, and the 5 MB body sits inside them.
    for (int i = 0; i < 200; ++i) {
        nested += QStringLiteral("<e>");
    }
    while (nested.size() < 5'000'000) {
        nested += QStringLiteral("<b>bold</b> and plain text, ");
    }
    for (int i = 0; i < 200; ++i) {
        nested += QStringLiteral("</e>");
    }
    const XMLParseResult flat =
        composedOfXML(nested, kBaseStyle, std::vector<XMLStyleRule>{XMLStyleRule::style("b", kBold)});
    ASSERT_TRUE(flat.attributedString) << flat.error->message.toStdString();
    // Three quarters of every repeated chunk is text.
    EXPECT_GT(flat.attributedString->length(), 3'700'000);
    // Index 0 is the "b" of the first "<b>bold</b>", so its font must be bold.
    EXPECT_TRUE(fontAt(*flat.attributedString, 0)->isBold());
}

TEST(XMLBuilder, HalfSurrogatePairIsAParseErrorNotACrash) {
    // 0xD800 is a high surrogate with no low surrogate after it.
    const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const XMLParseResult result = composedOfXML(broken, std::nullopt, std::vector<XMLStyleRule>{});
    EXPECT_TRUE(result.error);
    const StringStyle style{Part::xmlRules({})};
    // On the parse error, makeAttributedString returns the broken text as it was.
    EXPECT_EQ(style.makeAttributedString(broken).string(), broken);
}

}  // namespace
}  // namespace damask
