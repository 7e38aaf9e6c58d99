#include "Application/Integrations/UrlComponents.h"

#include <QUrl>
#include <algorithm>
#include <limits>

#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {

namespace UrlComponents {

namespace {

std::optional<QUrl> parsed(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

QString decoded(const QString& written) {
    return QUrl::fromPercentEncoding(written.toUtf8());
}

}  // namespace

std::vector<QueryItem> queryItems(const QString& text) {
    const auto url = parsed(text);
    if (!url || url->query(QUrl::FullyEncoded).isEmpty()) {
        return {};
    }
    std::vector<QueryItem> items;
    for (const QString& written : url->query(QUrl::FullyEncoded).split(u'&')) {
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
    auto url = parsed(*text);
    if (!url) {
        return *text;
    }
    // A query without items (a bare "?") is left as the parser wrote it:
    // there is nothing in it to remove.
    if (url->hasQuery() && !items.empty()) {
        QStringList kept;
        for (const QueryItem& item : items) {
            if (!isRemoved(item.key)) {
                kept.push_back(item.written);
            }
        }
        if (kept.isEmpty()) {
            url->setQuery(QString());
        } else {
            url->setQuery(kept.join(u'&'), QUrl::StrictMode);
        }
    }
    return url->toString(QUrl::FullyEncoded);
}

}  // namespace UrlComponents

namespace QueryItemChoices {

namespace {

platform::PlistDict storedGroup() {
    const auto value = platform::UserDefaults::standard().objectForKey(kGroupKey);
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
    platform::UserDefaults::standard().setValue(platform::PlistValue(std::move(group)), kGroupKey);
}

}  // namespace QueryItemChoices

}  // namespace scrivloom
