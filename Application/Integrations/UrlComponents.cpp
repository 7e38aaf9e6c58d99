#include "Application/Integrations/UrlComponents.h"

#include <QUrl>
#include <algorithm>
#include <limits>

#include "Application/Commands/Settings.h"

namespace scrivloom {

namespace UrlComponents {

namespace {

// A URL in a note cut around its query, so that everything but the query
// comes back exactly as typed: the parser's own writing would turn a
// Unicode host into its ASCII form and escape a path the user typed plain.
struct QueryCut {
    QString before;                // any white space before the URL, then the URL up to its "?"
    std::optional<QString> query;  // after the "?", as typed; none without "?"
    QString after;                 // the fragment, then any white space after the URL
};

// Whether `url` begins with a host name as people type one: labels of
// letters, digits and "-" joined by dots, or "localhost", then perhaps a port.
bool startsWithHost(const QString& url) {
    qsizetype end = 0;
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#') {
        ++end;
    }
    QString host = url.left(end);
    if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0) {
        const QString port = host.mid(colon + 1);
        if (!std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit(); })) {
            return false;
        }
        host.truncate(colon);
    }
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QStringList labels = host.split(u'.');
    return labels.size() >= 2 && std::all_of(labels.begin(), labels.end(), [](const QString& label) {
               return !label.isEmpty() && std::all_of(label.begin(), label.end(), [](QChar c) {
                   return c.isLetterOrNumber() || c == u'-';
               });
           });
}

// Whether `url` reads as an address: an absolute URL, or one pasted without
// its scheme, the way addresses are copied from messages and pages. That one
// starts with a host behind an implied scheme ("www.example.com/p") or is a
// path ("/p", "docs/p.html"). Only the reading implies a scheme; the text
// keeps none.
bool readsAsURL(const QString& url) {
    // Tolerant: a "|" or a letter beyond ASCII in a pasted URL is what
    // browsers write too.
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid()) {
        return false;
    }
    if (!parsed.isRelative() || !startsWithHost(url)) {
        return true;
    }
    const QUrl withScheme(QStringLiteral("http://") + url, QUrl::TolerantMode);
    return withScheme.isValid() && !withScheme.host().isEmpty();
}

// None when the text, without the white space around it, does not read as a
// URL: text with white space inside is words, not a URL.
std::optional<QueryCut> cut(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].isSpace()) {
        ++start;
    }
    while (end > start && text[end - 1].isSpace()) {
        --end;
    }
    const QString url = text.mid(start, end - start);
    if (url.isEmpty() || std::any_of(url.begin(), url.end(), [](QChar c) { return c.isSpace(); })) {
        return std::nullopt;
    }
    if (!readsAsURL(url)) {
        return std::nullopt;
    }
    // The first "?" before any "#" starts the query; neither can stand
    // unescaped in the parts before it.
    const qsizetype fragment = url.indexOf(u'#');
    const qsizetype mark = url.indexOf(u'?');
    const qsizetype queryEnd = fragment < 0 ? url.size() : fragment;
    if (mark < 0 || mark > queryEnd) {
        return QueryCut{text.left(end), std::nullopt, text.mid(end)};
    }
    return QueryCut{text.left(start + mark), url.mid(mark + 1, queryEnd - mark - 1),
                    url.mid(queryEnd) + text.mid(end)};
}

QString decoded(const QString& written) {
    return QUrl::fromPercentEncoding(written.toUtf8());
}

}  // namespace

std::vector<QueryItem> queryItems(const QString& text) {
    const auto url = cut(text);
    if (!url || !url->query || url->query->isEmpty()) {
        return {};
    }
    std::vector<QueryItem> items;
    for (const QString& written : url->query->split(u'&')) {
        const qsizetype equals = written.indexOf(u'=');
        if (equals < 0) {
            items.push_back({decoded(written), std::nullopt, written});
        } else {
            items.push_back({decoded(written.left(equals)), decoded(written.mid(equals + 1)), written});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const QueryItem& a, const QueryItem& b) {
        return a.key.toLower() < b.key.toLower();
    });
    return items;
}

QString cleanedURL(const std::optional<QString>& text, const std::vector<QueryItem>& items,
                   const std::function<bool(const QString& key)>& isRemoved) {
    if (!text) {
        return QString();
    }
    const auto url = cut(*text);
    // A query without items (a bare "?") is left as it was: there is
    // nothing in it to remove.
    if (!url || !url->query || items.empty()) {
        return *text;
    }
    QStringList kept;
    for (const QueryItem& item : items) {
        if (!isRemoved(item.key)) {
            kept.push_back(item.written);
        }
    }
    return url->before + (kept.isEmpty() ? QString() : u'?' + kept.join(u'&')) + url->after;
}

}  // namespace UrlComponents

namespace QueryItemChoices {

namespace {

platform::PlistDict storedGroup() {
    const auto value = settings::queryItemChoices().object();
    if (value) {
        if (const auto* group = value->get<platform::PlistDict>()) {
            return *group;
        }
    }
    return {};
}

// Each remembered name carries the number of its removal, so the oldest
// goes first when the group is full (an entry of another kind before all).
std::int64_t orderOf(const platform::PlistValue& value) {
    const auto* order = value.get<std::int64_t>();
    return order ? *order : std::numeric_limits<std::int64_t>::min();
}

bool removedEarlier(const platform::PlistDict::value_type& a, const platform::PlistDict::value_type& b) {
    return orderOf(a.second) < orderOf(b.second);
}

}  // namespace

std::string storedKey(const QString& key) {
    return "comp_" + QUrl::toPercentEncoding(key).toStdString();
}

bool isRemoved(const QString& key) {
    return storedGroup().contains(storedKey(key));
}

void setRemoved(const QString& key, bool removed) {
    platform::PlistDict group = storedGroup();
    const std::string stored = storedKey(key);
    if (!removed) {
        if (group.erase(stored) == 0) {
            return;
        }
    } else {
        const auto latest = std::max_element(group.begin(), group.end(), removedEarlier);
        const std::int64_t order =
            latest == group.end() ? 1 : std::max<std::int64_t>(orderOf(latest->second), 0) + 1;
        group.erase(stored);
        while (group.size() >= kMaxRemembered) {
            group.erase(std::min_element(group.begin(), group.end(), removedEarlier));
        }
        group.emplace(stored, platform::PlistValue(order));
    }
    settings::queryItemChoices().set(platform::PlistValue(std::move(group)));
}

}  // namespace QueryItemChoices

}  // namespace scrivloom
