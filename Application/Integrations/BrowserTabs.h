#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace scrivloom {

// The tabs of a browser as one list whose items alternate: a tab's title
// (positions 1, 3, 5, … counting from 1), then its URL. An item without a
// text value (a tab that has no URL, such as an empty page) is nothing.
using TabList = std::vector<std::optional<QString>>;

// The shared pairing and formatting of the browser commands. Every result is
// trimmed of white space and newlines at both ends; titles are trimmed, URLs
// are not. Markdown links keep their titles as they are ("]" included).
namespace BrowserCommands {

// Item 2 (the current tab's URL), or "".
QString currentURL(const TabList& tabs);
// "[" + item 1 + "](" + item 2 + ")" when both are texts, else "".
QString currentMarkdownLink(const TabList& tabs);
// Every tab's URL, one a line in list order; tabs without a URL are left out,
// as is a last title without its URL.
QString allURLs(const TabList& tabs);
// Every tab as a Markdown link, one a line, with the same rules.
QString allMarkdownLinks(const TabList& tabs);

// The tabs in the answer of a browser's DevTools "/json/list" request: every
// target of type "page", in the order the browser lists them (the most
// recently used first). The answer comes from another program and is only
// trusted to be text: anything that is not a JSON array of objects gives no
// list, targets of other types are left out, and a title or URL that is not
// a string (or an empty URL) becomes nothing in its place.
std::optional<TabList> tabsFromDevToolsList(const QByteArray& json);

}  // namespace BrowserCommands

}  // namespace scrivloom
