/*
 * Formats a TabList of alternating titles and URLs into text for the browser commands, and builds
 * such a list from a DevTools target list. The current-tab functions read only items 1 and 2. The
 * all-tabs functions walk the list two items at a time through eachPair, where a per-pair lambda
 * decides each line.
 */
#include "Application/Integrations/BrowserTabs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Trimming.h"

namespace scrivloom::BrowserCommands {

namespace {

QString trimmed(const QString& text) {
    return platform::trimmingCharacters(text, platform::CharacterSet::whitespacesAndNewlines());
}

QString markdownLink(const QString& title, const QString& url) {
    return QStringLiteral("[") + trimmed(title) + QStringLiteral("](") + url + QStringLiteral(")");
}

// The texts made of each complete title and URL pair in list order, one a
// line. `line` gets the title (nothing when it has none) and the URL.
template <typename Line>
QString eachPair(const TabList& tabs, Line line) {
    QString result;
    // Pairs are read only while a URL item exists: with five items, pairs 0–1 and 2–3 are read,
    // and item 4, a title without its URL, is left out.
    for (std::size_t title = 0; title + 1 < tabs.size(); title += 2) {
        const auto& url = tabs[title + 1];
        if (url) {
            if (auto text = line(tabs[title], *url)) {
                result += *text + u'\n';
            }
        }
    }
    // Trimming drops the last line's newline and any white space at the two ends of the whole
    // text. Inner lines are not trimmed.
    return trimmed(result);
}

std::optional<QString> textOf(const QJsonValue& value, bool emptyIsNothing) {
    // Titles pass false, so an empty title stays an empty text. URLs pass true, so an empty URL
    // counts as absent.
    if (!value.isString() || (emptyIsNothing && value.toString().isEmpty())) {
        return std::nullopt;
    }
    return value.toString();
}

}  // namespace

QString currentURL(const TabList& tabs) {
    if (tabs.size() < 2 || !tabs[1]) {
        return QString();
    }
    return trimmed(*tabs[1]);
}

QString currentMarkdownLink(const TabList& tabs) {
    if (tabs.size() < 2 || !tabs[0] || !tabs[1]) {
        return QString();
    }
    return trimmed(markdownLink(*tabs[0], *tabs[1]));
}

QString allURLs(const TabList& tabs) {
    return eachPair(tabs,
                    [](const std::optional<QString>&, const QString& url) { return std::optional(url); });
}

QString allMarkdownLinks(const TabList& tabs) {
    return eachPair(tabs,
                    [](const std::optional<QString>& title, const QString& url) -> std::optional<QString> {
                        if (!title) {
                            return std::nullopt;
                        }
                        return markdownLink(*title, url);
                    });
}

std::optional<TabList> tabsFromDevToolsList(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray()) {
        return std::nullopt;
    }
    TabList tabs;
    for (const QJsonValue& entry : document.array()) {
        if (!entry.isObject()) {
            return std::nullopt;
        }
        const QJsonObject target = entry.toObject();
        // A target without a "type" string reads as empty and is skipped like other non-page
        // targets. An empty array gives an empty list, not nothing.
        if (target.value(QLatin1String("type")).toString() != QLatin1String("page")) {
            continue;
        }
        tabs.push_back(textOf(target.value(QLatin1String("title")), false));
        tabs.push_back(textOf(target.value(QLatin1String("url")), true));
    }
    return tabs;
}

}  // namespace scrivloom::BrowserCommands
