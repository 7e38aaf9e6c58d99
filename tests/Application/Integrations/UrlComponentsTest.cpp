/*
 * Tests how URL query items are listed, removed and remembered. queryItems splits a query into
 * items sorted by name without regard to case, each with its decoded value and its text as
 * written. cleanedURL rebuilds the URL keeping only the items a predicate does not remove, and
 * leaves everything else as typed. QueryItemChoices keeps removed names in one settings group
 * under escaped keys, holding at most kMaxRemembered of the most recent ones. The fixture clears
 * that group before and after each test, so names never carry over between tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "Application/Integrations/UrlComponents.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {
namespace {

// The stored name, which users' settings files already hold.
constexpr const char* kGroupKey = "queryItemChoices";

// Keeps the names in the order given, so a single equality check covers both the sorting and the
// duplicates.
std::vector<QString> keys(const std::vector<QueryItem>& items) {
    std::vector<QString> result;
    for (const QueryItem& item : items) {
        result.push_back(item.key);
    }
    return result;
}

TEST(UrlComponents, QueryItemsAreSortedByNameWithoutRegardToCaseKeepingURLOrderAmongEquals) {
    // Ref, ref and REF compare equal without regard to case, so they keep their URL order between
    // q and utm_source.
    const auto items = UrlComponents::queryItems(
        QStringLiteral("https://shop.example/p?utm_source=news&Ref=2&id=7&ref=1&flag&q=a%20b%26c&REF=3"));
    EXPECT_EQ(keys(items), (std::vector<QString>{"flag", "id", "q", "Ref", "ref", "REF", "utm_source"}));
    // flag has no "=", so its value is absent rather than empty; the e= row below shows the empty
    // case.
    EXPECT_EQ(items[0].value, std::nullopt);
    // The %20 and %26 escapes are decoded in value, while written keeps the item exactly as it
    // appeared in the URL.
    EXPECT_EQ(items[2].value, QStringLiteral("a b&c"));
    EXPECT_EQ(items[2].written, QStringLiteral("q=a%20b%26c"));
    EXPECT_EQ(items[1].value, QStringLiteral("7"));
}

// Each row gives the URL, the names the predicate removes, and the exact text expected back.
TEST(UrlComponents, CleaningTable) {
    struct Case {
        const char* what;
        std::optional<QString> url;
        std::set<QString> removed;
        const char* cleaned;
    };
    const Case cases[] = {
        {"every item removed drops the query and its \"?\"",
         QStringLiteral("https://a.example/p?utm_source=x&utm_medium=y"),
         {"utm_source", "utm_medium"},
         "https://a.example/p"},
        {"kept items come back in sorted order",
         QStringLiteral("https://a.example/p?z=1&utm_source=x&b=2&A=3"),
         {"utm_source"},
         "https://a.example/p?A=3&b=2&z=1"},
        {"an item without \"=\" comes back without it",
         QStringLiteral("https://a.example/?flag&x=1"),
         {"x"},
         "https://a.example/?flag"},
        {"an empty value keeps its \"=\"",
         QStringLiteral("https://a.example/?e=&x=1"),
         {"x"},
         "https://a.example/?e="},
        {"names differing in case are separate choices",
         QStringLiteral("https://a.example/?Id=1&id=2"),
         {"id"},
         "https://a.example/?Id=1"},
        {"escaped delimiters in values stay escaped",
         QStringLiteral("https://a.example/?q=a%26b%3Dc&t=1"),
         {"t"},
         "https://a.example/?q=a%26b%3Dc"},
        {"the fragment stays",
         QStringLiteral("https://a.example/p?t=1&k=2#part"),
         {"t"},
         "https://a.example/p?k=2#part"},
        {"a URL without a query comes back as typed",
         QStringLiteral("HTTPS://A.Example/Path"),
         {},
         "HTTPS://A.Example/Path"},
        {"white space around the URL stays around the cleaned URL",
         QStringLiteral("https://www.example.com/product/item?id=123&utm_source=x#reviews\n"),
         {"utm_source"},
         "https://www.example.com/product/item?id=123#reviews\n"},
        {"a character that would need escaping is taken as typed",
         QStringLiteral("https://example.com/search?q=a|b&utm_source=x"),
         {"utm_source"},
         "https://example.com/search?q=a|b"},
        {"a Unicode host and path come back unescaped",
         QStringLiteral("https://bücher.de/Straße/Buch?isbn=978&utm_source=x"),
         {"utm_source"},
         "https://bücher.de/Straße/Buch?isbn=978"},
        {"an escaped path stays escaped",
         QStringLiteral("https://a.example/Stra%C3%9Fe?isbn=978&utm_source=x"),
         {"utm_source"},
         "https://a.example/Stra%C3%9Fe?isbn=978"},
        {"an empty query keeps its question mark",
         QStringLiteral("https://x.example/p?"),
         {},
         "https://x.example/p?"},
        {"text that is not a URL comes back unchanged",
         QStringLiteral("not a url?x=1"),
         {"x"},
         "not a url?x=1"},
        {"nothing gives the empty string", std::nullopt, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing URL gets no items; the last row expects the empty string for it.
        const auto items = c.url ? UrlComponents::queryItems(*c.url) : std::vector<QueryItem>{};
        // The set lookup is case sensitive, which the Id/id row relies on to keep Id=1.
        const auto cleaned = UrlComponents::cleanedURL(
            c.url, items, [&](const QString& key) { return c.removed.contains(key); });
        EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned));
    }
    // Text that is no URL, and a "?" with nothing after it, both list no items, even though
    // cleanedURL returns them unchanged.
    EXPECT_TRUE(UrlComponents::queryItems(QStringLiteral("not a url?x=1")).empty());
    EXPECT_TRUE(UrlComponents::queryItems(QStringLiteral("https://a.example/?")).empty());
}

// URLs as people paste them, without a scheme: a host-like start reads as
// that host, anything else as a path. Their items are listed and removed like
// any other URL's, and nothing is added to what the user typed.
TEST(UrlComponents, URLsWithoutASchemeAreCleanedAsTyped) {
    struct Case {
        const char* url;
        std::vector<QString> listed;
        const char* cleaned;
    };
    // The first part of each row is what users paste. listed is in sorted order, so id comes
    // before utm_source even when the URL has them the other way round.
    const Case cases[] = {
        {"www.example.com/p?utm_source=x&id=1", {"id", "utm_source"}, "www.example.com/p?id=1"},
        {"example.com/p?utm_source=x&id=1", {"id", "utm_source"}, "example.com/p?id=1"},
        {"example.com?utm_source=x", {"utm_source"}, "example.com"},
        {"localhost:8080/p?utm_source=x&id=1", {"id", "utm_source"}, "localhost:8080/p?id=1"},
        {"bücher.de/Straße?utm_source=x&isbn=978", {"isbn", "utm_source"}, "bücher.de/Straße?isbn=978"},
        {"/path?utm_source=x&id=1", {"id", "utm_source"}, "/path?id=1"},
        {"docs/page.html?utm_source=x&id=1#top", {"id", "utm_source"}, "docs/page.html?id=1#top"},
        {"//cdn.example/p?utm_source=x&id=1", {"id", "utm_source"}, "//cdn.example/p?id=1"},
        {" www.example.com/p?utm_source=x#top\n", {"utm_source"}, " www.example.com/p#top\n"},
    };
    for (const Case& c : cases) {
        const QString url = QString::fromUtf8(c.url);
        SCOPED_TRACE(c.url);
        // Listing must work without a scheme too, or there would be nothing to offer for removal.
        const auto items = UrlComponents::queryItems(url);
        EXPECT_EQ(keys(items), c.listed);
        // Only utm_source is removed. The last row shows the leading space, trailing newline and
        // fragment surviving untouched.
        const auto cleaned = UrlComponents::cleanedURL(
            url, items, [](const QString& key) { return key == QStringLiteral("utm_source"); });
        EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned));
    }
}

// The remembered names live in the shared standard settings, so each test starts and ends with the
// group removed.
class QueryItemChoicesTest : public ::testing::Test {
protected:
    void SetUp() override { platform::UserDefaults::standard().removeObject(kGroupKey); }
    // TearDown repeats SetUp, so cleanup and preparation always remove the same key.
    void TearDown() override { SetUp(); }
};

TEST_F(QueryItemChoicesTest, NamesAreRememberedEscapedAndCaseSensitiveInTheirOwnGroup) {
    // The name holds a newline and tag-like text, and it must still be stored as a single escaped
    // key inside the group.
    const QString hostile = QStringLiteral("a\nb</key><key>defaultAction");
    QueryItemChoices::setRemoved(hostile, true);
    QueryItemChoices::setRemoved(QStringLiteral("Ref"), true);

    EXPECT_TRUE(QueryItemChoices::isRemoved(hostile));
    EXPECT_TRUE(QueryItemChoices::isRemoved(QStringLiteral("Ref")));
    EXPECT_FALSE(QueryItemChoices::isRemoved(QStringLiteral("ref")));
    // Keys are the name with a comp_ prefix and percent escapes: the newline becomes %0A, <
    // becomes %3C and / becomes %2F.
    EXPECT_EQ(QueryItemChoices::storedKey(hostile), "comp_a%0Ab%3C%2Fkey%3E%3Ckey%3EdefaultAction");
    // No top-level defaultAction setting may appear from a name's content.
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("defaultAction"));

    // What is stored survives a fresh read of the settings file.
    platform::UserDefaults reread(platform::UserDefaults::standard().file());
    // Reading the file again through a new UserDefaults checks what reached disk, not what is held
    // in memory.
    const auto group = reread.objectForKey(kGroupKey);
    ASSERT_TRUE(group);
    ASSERT_TRUE(group->is<platform::PlistDict>());
    // Two names were set, so the group holds exactly two entries, one of them keyed comp_Ref.
    EXPECT_EQ(group->get<platform::PlistDict>()->size(), 2u);
    EXPECT_TRUE(group->get<platform::PlistDict>()->contains("comp_Ref"));

    // Setting false removes only that name; the other entry stays.
    QueryItemChoices::setRemoved(QStringLiteral("Ref"), false);
    EXPECT_FALSE(QueryItemChoices::isRemoved(QStringLiteral("Ref")));
    EXPECT_TRUE(QueryItemChoices::isRemoved(hostile));
}

TEST_F(QueryItemChoicesTest, OnlyTheMostRecentlyRemovedNamesAreKept) {
    const auto limit = static_cast<int>(QueryItemChoices::kMaxRemembered);
    // This sets names n0 up to n(limit+4). Because n0 is set again right after n(limit-1), the
    // order of last setting is n1..n(limit-1), n0, then the rest, so the five least recent are n1
    // to n5.
    for (int i = 0; i < limit + 5; ++i) {
        QueryItemChoices::setRemoved(QStringLiteral("n%1").arg(i), true);
        if (i == limit - 1) {
            // Removed again later: it counts as recent.
            QueryItemChoices::setRemoved(QStringLiteral("n0"), true);
        }
    }
    const auto group = platform::UserDefaults::standard().objectForKey(kGroupKey);
    ASSERT_TRUE(group);
    // The group is cut back to exactly kMaxRemembered entries, not merely bounded.
    EXPECT_EQ(group->get<platform::PlistDict>()->size(), QueryItemChoices::kMaxRemembered);
    EXPECT_TRUE(QueryItemChoices::isRemoved(QStringLiteral("n0")));
    for (int i = 1; i <= 5; ++i) {
        EXPECT_FALSE(QueryItemChoices::isRemoved(QStringLiteral("n%1").arg(i))) << i;
    }
    // n6 is the oldest survivor, just after the five that were dropped.
    EXPECT_TRUE(QueryItemChoices::isRemoved(QStringLiteral("n6")));
    EXPECT_TRUE(QueryItemChoices::isRemoved(QStringLiteral("n%1").arg(limit + 4)));
}

}  // namespace
}  // namespace scrivloom
