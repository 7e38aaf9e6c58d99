#include "Application/Shell/LaunchCount.h"

#include <QUrl>
#include <QUrlQuery>
#include <string>

#include "Application/Commands/Settings.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Http.h"

namespace scrivloom {

namespace {

// The notice of a first launch goes to the address in
// settings::firstLaunchNoticeURL(), which is empty unless the user sets one:
// nothing leaves the machine by default.
void sendFirstLaunchNotice() {
    const std::string base = settings::firstLaunchNoticeURL().get().value_or(std::string());
    const QUrl baseURL(QString::fromStdString(base));
    if (base.empty() || !baseURL.isValid() ||
        (baseURL.scheme() != QLatin1String("https") && baseURL.scheme() != QLatin1String("http"))) {
        return;
    }
    QUrl url = baseURL.resolved(QUrl(QStringLiteral("saleNotify.php")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("msg"), QStringLiteral("ScrivloomFirstLaunchSparkle"));
    url.setQuery(query);
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    platform::Dispatch::global().async([address] { platform::Http::get(address); });
}

}  // namespace

std::int64_t launchCount() {
    const IntegerSetting counted = settings::launchCount();
    const auto stored = counted.object();
    if (!stored || !(stored->is<std::int64_t>() || stored->is<double>())) {
        return 0;
    }
    return counted.get();
}

void countLaunch() {
    const std::int64_t count = launchCount();
    if (count == 0) {
        sendFirstLaunchNotice();
    }
    settings::launchCount().set(count + 1);
}

}  // namespace scrivloom
