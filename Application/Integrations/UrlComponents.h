#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace scrivloom {

// One query item of a URL: its name and value as the user reads them
// (percent-decoded; no value for an item written without "="), and the item
// as the URL wrote it, which is what a rebuilt URL carries again.
struct QueryItem {
    QString key;
    std::optional<QString> value;
    QString written;

    bool operator==(const QueryItem&) const = default;
};

// Taking a URL apart into its query items and putting it back together
// without some of them.
namespace UrlComponents {

// The query items of `url` sorted by their names in lower case (items whose
// lower-case names are equal keep their order in the URL); none when the text
// (white space around it aside) is not a URL or has no query. A URL pasted
// without its scheme counts: one that starts with a host name
// ("www.example.com/p?…") and a path ("/p?…", "docs/p.html?…").
std::vector<QueryItem> queryItems(const QString& url);

// `url` with exactly the items of `items` for which `isRemoved` answers
// false, in the order of `items`, each as the URL wrote it. A URL that loses
// every item loses its "?" too. Everything else comes back as typed: the
// scheme, host, path and fragment, and the white space around the URL. Text
// that is not a URL comes back unchanged. No URL: "".
QString cleanedURL(const std::optional<QString>& url, const std::vector<QueryItem>& items,
                   const std::function<bool(const QString& key)>& isRemoved);

}  // namespace UrlComponents

// The remembered choice per query item name: removed, or kept (the default).
// Names come from outside text, so they are stored only escaped (percent
// encoding keeps them case-sensitive), as "comp_" + the escaped name inside
// one settings group of their own, and only the kMaxRemembered most
// recently removed names are kept.
namespace QueryItemChoices {

inline constexpr std::size_t kMaxRemembered = 200;

bool isRemoved(const QString& key);
void setRemoved(const QString& key, bool removed);
// The settings key of `key` inside the group.
std::string storedKey(const QString& key);

}  // namespace QueryItemChoices

}  // namespace scrivloom
