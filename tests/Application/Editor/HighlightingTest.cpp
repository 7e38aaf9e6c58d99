/*
 * Checks the highlighting pass on attributed text: old highlight attributes are removed, the
 * shared styles are applied, and then matches of the global custom link rules become link
 * attributes whose URL comes from each rule's template. The fixture starts each test from the
 * default base font size and one two-group rule, and clears the rules afterwards because they are
 * process-wide. Links are read back as (range, URL) pairs, with ranges counted in UTF-16 units.
 * They are compared with hand-counted positions or with a text built rule by rule through the same
 * regular expressions.
 */
#include <gtest/gtest.h>

#include "Application/Editor/Highlighting.h"
#include "Application/Editor/NamedColors.h"
#include "Application/Editor/Styles.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/CursorAttribute.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/UnderlineStyle.h"

namespace {

namespace attribute = platform::attribute;
using platform::AttributedString;
using platform::TextRange;
using scrivloom::customLinkRules;
using scrivloom::CustomLinks;
using scrivloom::Styles;

// The stretches of `text` that carry a link, with the link text.
std::vector<std::pair<TextRange, QString>> linksIn(const AttributedString& text) {
    // Walks the whole text. Stretches with no link arrive with a null value and are skipped, so
    // only linked stretches land in the list, in text order.
    std::vector<std::pair<TextRange, QString>> links;
    text.enumerateAttribute(attribute::kLink, {0, text.length()},
                            [&](const platform::AttributeValue* value, TextRange range, bool&) {
                                if (value != nullptr) {
                                    links.emplace_back(range, *value->get<QString>());
                                }
                            });
    return links;
}

// Mirrors a full refresh. Links go on after styles, so a link's colour, underline and cursor sit
// over the styled run while its font stays the styled one, as the first test checks.
void refresh(AttributedString& text) {
    scrivloom::removeHighlightAttributes(text);
    scrivloom::applyStyles(text);
    scrivloom::applyCustomLinks(text);
}

class HighlightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Dropping the stored base size and the font cache makes every test measure fonts at the
        // default size, whatever an earlier test set.
        platform::UserDefaults::standard().removeObject("baseFontSize");
        Styles::shared().clearFontCache();
        // The two groups fill {{1}} and {{2}}. The lower-case pattern still matches ABC because
        // rules are matched case-insensitively.
        customLinkRules = {
            {QStringLiteral("([a-z]+)-(\\d+)"), QStringLiteral("https://tracker.example/{{1}}/{{2}}")}};
    }
    // The rules are global, so clearing them keeps this rule out of other suites.
    void TearDown() override { customLinkRules.clear(); }
};

TEST_F(HighlightingTest, ARuleWithTwoGroupsLinksEveryMatchCaseInsensitivelyThroughItsTemplate) {
    AttributedString text(QStringLiteral("See ABC-12 and abc-7, not ABC-."));
    refresh(text);
    const auto links = linksIn(text);
    ASSERT_EQ(links.size(), 2u);
    // "See " is 4 units, so ABC-12 spans 4..9. " and " ends at 14, so abc-7 spans 15..19. "ABC-"
    // has no digits and gets no link.
    EXPECT_EQ(links[0].first, (TextRange{4, 6}));
    EXPECT_EQ(links[0].second, QStringLiteral("https://tracker.example/ABC/12"));
    EXPECT_EQ(links[1].first, (TextRange{15, 5}));
    EXPECT_EQ(links[1].second, QStringLiteral("https://tracker.example/abc/7"));

    // Index 4 lies inside the first link. Index 3, the space before it, must carry no underline.
    const auto& linked = text.attributes(4);
    EXPECT_EQ(*platform::findAttributeOf<QColor>(linked, attribute::kForegroundColor),
              *scrivloom::namedColor(QStringLiteral("WikiLink")));
    EXPECT_EQ(platform::findAttribute(linked, attribute::kUnderlineStyle)->integer(),
              platform::underline::kSingle);
    EXPECT_EQ(platform::findAttribute(linked, attribute::kCursor)->integer(),
              platform::cursor::kPointingHand);
    EXPECT_EQ(*platform::findAttributeOf<platform::Font>(linked, attribute::kFont), Styles::shared().font());
    EXPECT_EQ(platform::findAttribute(text.attributes(3), attribute::kUnderlineStyle), nullptr);
}

TEST_F(HighlightingTest, RangesCountUtf16UnitsSoEmojiBeforeALinkMoveItByTwoEach) {
    AttributedString text(
        QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ABC-12 \xF0\x9F\x8C\x8D xyz-3"));
    refresh(text);
    const auto links = linksIn(text);
    ASSERT_EQ(links.size(), 2u);
    // Each character before the first link takes two UTF-16 units, as the test name holds. Two of
    // them and a space put ABC-12 at 5. Its 6 units, a space, another two-unit character and a
    // space put xyz-3 at 15, ending at 20, the text's length.
    EXPECT_EQ(links[0].first, (TextRange{5, 6}));
    EXPECT_EQ(text.string().mid(links[0].first.location, links[0].first.length), QStringLiteral("ABC-12"));
    EXPECT_EQ(links[1].first, (TextRange{15, 5}));
    EXPECT_EQ(links[1].first.end(), text.length()) << "styles and links reach the last character";
    EXPECT_NE(platform::findAttribute(text.attributes(text.length() - 1), attribute::kFont), nullptr);
}

TEST_F(HighlightingTest, TemplatesAreFilledInIndexOrder) {
    struct Case {
        const char* name;
        CustomLinks::Linker rule;
        QString text;
        std::vector<QString> links;
    };
    // In the fourth case the match is "{{1}}q" with group 1 "q". Filling {{0}} first gives
    // "<{{1}}q>", and the later {{1}} pass turns that into "<qq>", which shows the order.
    const Case cases[] = {
        {"no placeholders: one link for all",
         {"todo", "app://tasks"},
         "todo TODO",
         {"app://tasks", "app://tasks"}},
        {"the whole match", {"#(\\d+)", "https://x/{{0}}?id={{1}}"}, "#42", {"https://x/#42?id=42"}},
        {"a group that took no part gives nothing",
         {"v(\\d+)(?:-(beta))?", "r/{{1}}/{{2}}/"},
         "v2 v3-beta",
         {"r/2//", "r/3/beta/"}},
        {"a substituted text with a later placeholder is filled too",
         {"\\{\\{1\\}\\}(q)", "<{{0}}>"},
         "{{1}}q",
         {"<qq>"}},
        {"text is put in as it is, without encoding",
         {"name:(\\S+)", "https://x/?q={{1}}"},
         "name:a&b%20c",
         {"https://x/?q=a&b%20c"}},
        {"placeholders beyond the groups stay", {"(z)", "{{1}}{{2}}"}, "z", {"z{{2}}"}},
    };
    for (const Case& c : cases) {
        // Each case replaces the whole rule list with its single rule.
        customLinkRules = {c.rule};
        AttributedString text(c.text);
        refresh(text);
        std::vector<QString> links;
        for (const auto& link : linksIn(text)) {
            links.push_back(link.second);
        }
        EXPECT_EQ(links, c.links) << c.name;
    }
}

TEST_F(HighlightingTest, ARuleThatDoesNotCompileIsSkippedAndTheOthersApply) {
    // The unclosed group cannot compile, so the literal "([unclosed" in the text gets no link,
    // while "ok" at 0 still gets the other rule's link.
    customLinkRules = {{"([unclosed", "never"}, {"ok", "yes"}};
    AttributedString text(QStringLiteral("ok ([unclosed"));
    refresh(text);
    const auto links = linksIn(text);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].second, QStringLiteral("yes"));
}

TEST_F(HighlightingTest, LinksOfManyRulesMatchAddingThemOneByOne) {
    // The matches overlap on purpose: "b" lies inside "abc-12" and inside "12 b". Later rules
    // overwrite earlier links there, and the runs split finely.
    customLinkRules = {{"[a-z]+-\\d+", "first/{{0}}"}, {"\\d+ [a-z]", "second/{{0}}"}, {"b", "third"}};
    AttributedString text(QStringLiteral("abc-12 b and xy-3 q plus b-4 bb"));
    text.addAttribute(attribute::kKern, 2.0, {2, 10});
    text.addAttribute(attribute::kBackgroundColor, QColor(Qt::yellow), {20, 5});
    // The expected text starts as a copy that already holds the kern and the background, which
    // applyCustomLinks alone must leave in place.
    AttributedString expected = text;

    scrivloom::applyCustomLinks(text);

    // Builds what one-by-one application gives: every rule in order, every match found on the
    // unchanged string, link attributes plus the filled URL. Only {{0}} needs filling because
    // these templates use no other placeholder.
    for (const auto& rule : customLinkRules) {
        const auto expression = platform::RegularExpression::make(
            rule.patternToHighlight, platform::RegularExpression::CaseInsensitive);
        for (const auto& match : expression->matches(expected.string())) {
            auto attributes = Styles::shared().linkAttributes();
            QString link = rule.URLTemplate;
            link.replace(QStringLiteral("{{0}}"),
                         expected.string().mid(match.range().location, match.range().length));
            attributes.insert_or_assign(attribute::kLink, link);
            expected.addAttributes(attributes, match.range());
        }
    }
    EXPECT_EQ(text, expected);
    EXPECT_GT(text.runs().size(), 8u);
}

TEST_F(HighlightingTest, RemovingHighlightsDropsOnlyLinksFontsAndColours) {
    AttributedString text(QStringLiteral("pasted ABC-1 text"));
    text.addAttribute(attribute::kBackgroundColor, QColor(Qt::yellow), {0, 6});
    text.addAttribute(attribute::kKern, 1.5, {0, 17});
    refresh(text);
    // This removal follows a refresh, so it must strip what the refresh added as well as the
    // pasted background, while the kern survives.
    scrivloom::removeHighlightAttributes(text);
    for (qsizetype i = 0; i < text.length(); ++i) {
        const auto& attributes = text.attributes(i);
        for (const auto* removed : {&attribute::kLink, &attribute::kFont, &attribute::kForegroundColor,
                                    &attribute::kBackgroundColor}) {
            EXPECT_EQ(platform::findAttribute(attributes, *removed), nullptr) << i;
        }
        EXPECT_NE(platform::findAttribute(attributes, attribute::kKern), nullptr) << i;
    }
    // What an earlier link left besides its link and colour stays.
    EXPECT_NE(platform::findAttribute(text.attributes(7), attribute::kUnderlineStyle), nullptr);
    EXPECT_NE(platform::findAttribute(text.attributes(7), attribute::kCursor), nullptr);
    // Index 0 was never linked, so it has no underline left over.
    EXPECT_EQ(platform::findAttribute(text.attributes(0), attribute::kUnderlineStyle), nullptr);
}

TEST_F(HighlightingTest, ARefreshRemovesAPastedBackgroundAndStylesTheWholeText) {
    AttributedString text(QStringLiteral("pasted"), {{attribute::kBackgroundColor, QColor(Qt::yellow)},
                                                     {attribute::kForegroundColor, QColor(Qt::red)}});
    refresh(text);
    ASSERT_EQ(text.runs().size(), 1u);
    // The red foreground and yellow background give way to the defaults, leaving a single run.
    // "pasted" matches no rule, so no link splits it.
    EXPECT_EQ(text.runs()[0].attributes, Styles::shared().defaultAttributes());
}

TEST_F(HighlightingTest, RefreshingTwiceGivesTheSameTextAndAnEmptyTextStaysEmpty) {
    AttributedString text(QStringLiteral("a ABC-1 b XY-22"));
    refresh(text);
    const AttributedString once = text;
    // A second refresh must land on the same attributes, so removal has to undo everything that
    // applying adds.
    refresh(text);
    EXPECT_EQ(text, once);

    AttributedString empty;
    refresh(empty);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.runs().empty());
}

TEST_F(HighlightingTest, ANewBaseSizeReachesTheTextAtTheNextRefresh) {
    AttributedString text(QStringLiteral("sized"));
    refresh(text);
    // The new size is taken up at the next refresh; text already styled keeps its old font until
    // then.
    Styles::shared().setBaseFontSize(22);
    refresh(text);
    EXPECT_EQ(platform::findAttributeOf<platform::Font>(text.attributes(0), attribute::kFont)->pointSize(),
              22);
    Styles::shared().setBaseFontSize(0);
}

}  // namespace
