/*
 * Tests the pure tab functions, which read a TabList as a flat run of optional title and URL
 * entries taken two at a time, plus the parser that builds such a list from a DevTools target
 * list. The four formatters join URLs or Markdown links with line feeds, with no final line feed.
 * They drop a trailing unpaired title, leave out any tab without a URL, and give no link for a tab
 * without a title. The parser keeps only page targets, in their order, and turns an empty URL or a
 * value that is not a string into an absent entry. It returns no list at all for an answer that is
 * not a JSON array of objects.
 */
#include <gtest/gtest.h>

#include "Application/Integrations/BrowserTabs.h"

namespace scrivloom {
namespace {

using BrowserCommands::allMarkdownLinks;
using BrowserCommands::allURLs;
using BrowserCommands::currentMarkdownLink;
using BrowserCommands::currentURL;

// Wraps a UTF-8 literal as a present entry; absent entries are written as std::nullopt.
std::optional<QString> t(const char* text) {
    return QString::fromUtf8(text);
}

// Two windows of three tabs each, listed window by window.
const TabList kSixTabs = {t("One"),   t("https://one.example/"),   t("Two"),  t("https://two.example/"),
                          t("Three"), t("https://three.example/"), t("Four"), t("https://four.example/"),
                          t("Five"),  t("https://five.example/"),  t("Six"),  t("https://six.example/")};

// The entries pair up as title then URL, so six pairs give six tabs. The current tab is the first
// pair, whatever window it belongs to.
TEST(BrowserTabPairing, SixTabsGiveSixLinesInListOrderWithoutAFinalLineFeed) {
    EXPECT_EQ(allURLs(kSixTabs),
              QStringLiteral("https://one.example/\nhttps://two.example/\nhttps://three.example/\n"
                             "https://four.example/\nhttps://five.example/\nhttps://six.example/"));
    EXPECT_EQ(
        allMarkdownLinks(kSixTabs),
        QStringLiteral(
            "[One](https://one.example/)\n[Two](https://two.example/)\n[Three](https://three.example/)\n"
            "[Four](https://four.example/)\n[Five](https://five.example/)\n[Six](https://six.example/)"));
    EXPECT_EQ(currentURL(kSixTabs), QStringLiteral("https://one.example/"));
    EXPECT_EQ(currentMarkdownLink(kSixTabs), QStringLiteral("[One](https://one.example/)"));
}

TEST(BrowserTabPairing, FormattingTable) {
    struct Case {
        const char* what;
        TabList tabs;
        const char* current;
        const char* currentLink;
        const char* all;
        const char* allLinks;
    };
    const Case cases[] = {
        {"no list items", {}, "", "", "", ""},
        {"an odd count ignores the last title",
         {t("A"), t("https://a.example/"), t("B")},
         "https://a.example/",
         "[A](https://a.example/)",
         "https://a.example/",
         "[A](https://a.example/)"},
        {"a lone title", {t("A")}, "", "", "", ""},
        {"brackets in a title are kept as they are",
         {t("  [x] done ] "), t("https://x.example/")},
         "https://x.example/",
         "[[x] done ]](https://x.example/)",
         "https://x.example/",
         "[[x] done ]](https://x.example/)"},
        {"a tab without a URL is left out",
         {t("Empty"), std::nullopt, t("B"), t("https://b.example/")},
         "",
         "",
         "https://b.example/",
         "[B](https://b.example/)"},
        {"a tab without a title keeps its URL but has no link",
         {std::nullopt, t("https://a.example/"), t("B"), t("https://b.example/")},
         "https://a.example/",
         "",
         "https://a.example/\nhttps://b.example/",
         "[B](https://b.example/)"},
        {"URLs are trimmed only as a whole result",
         {t("A"), t(" https://a.example/ "), t("B"), t("https://b.example/\n")},
         "https://a.example/",
         "[A]( https://a.example/ )",
         "https://a.example/ \nhttps://b.example/",
         "[A]( https://a.example/ )\n[B](https://b.example/\n)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(currentURL(c.tabs), QString::fromUtf8(c.current));
        EXPECT_EQ(currentMarkdownLink(c.tabs), QString::fromUtf8(c.currentLink));
        EXPECT_EQ(allURLs(c.tabs), QString::fromUtf8(c.all));
        EXPECT_EQ(allMarkdownLinks(c.tabs), QString::fromUtf8(c.allLinks));
    }
}

// Target 2 is a worker and is dropped. Target 3's empty URL, target 4's numeric title, and target
// 5's missing title and array URL each become absent entries, which still fill their slots in the
// pairs.
TEST(DevToolsList, PagesBecomeTitleAndURLPairsInTheBrowsersOrder) {
    const auto tabs = BrowserCommands::tabsFromDevToolsList(R"([
        {"id": "1", "type": "page", "title": "News", "url": "https://news.example/"},
        {"id": "2", "type": "service_worker", "title": "sw", "url": "https://news.example/sw.js"},
        {"id": "3", "type": "page", "title": "New Tab", "url": ""},
        {"id": "4", "type": "page", "title": 7, "url": "https://mail.example/"},
        {"id": "5", "type": "page", "url": ["not", "text"]}
    ])");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(*tabs, (TabList{t("News"), t("https://news.example/"), t("New Tab"), std::nullopt, std::nullopt,
                              t("https://mail.example/"), std::nullopt, std::nullopt}));
}

TEST(DevToolsList, AnswersThatAreNotAListOfTargetsGiveNoList) {
    // The rejected answers are an empty answer, text that is not JSON, a lone object, an array of
    // numbers, an array with a null element, and an array left unclosed.
    for (const char* answer :
         {"", "not json", "{\"type\": \"page\"}", "[1, 2]", "[{\"type\": \"page\"}, null]",
          "[{\"type\": \"page\", \"title\": \"x\", \"url\": \"https://x/\"}"}) {
        EXPECT_EQ(BrowserCommands::tabsFromDevToolsList(answer), std::nullopt) << answer;
    }
    // An empty array is a valid list with no tabs, not a missing answer. The browser commands rely
    // on this to tell "no open tab" apart from "did not answer".
    EXPECT_EQ(BrowserCommands::tabsFromDevToolsList("[]"), TabList{});
}

}  // namespace
}  // namespace scrivloom
