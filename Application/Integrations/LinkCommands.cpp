#include "Application/Integrations/LinkCommands.h"

#include "Application/Commands/Completing.h"
#include "Application/Integrations/OpeningURLs.h"
#include "Platform/Text/DataDetector.h"

namespace scrivloom {

namespace {

// The address a match stands for. The detector writes scheme forms as they
// are, adds "http://" to hosts written without a scheme (those become
// https) and "mailto:" to e-mail addresses.
QString addressOf(const QString& written, const QString& detected) {
    if (detected == QStringLiteral("http://") + written) {
        return QStringLiteral("https://") + written;
    }
    if (detected == QStringLiteral("mailto:") + written) {
        return detected;
    }
    return written;
}

bool isWebOrMail(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

}  // namespace

std::vector<QUrl> linksToOpen(const QString& text) {
    std::vector<QUrl> urls;
    for (const platform::DataMatch& match : platform::detectLinks(text)) {
        const QString written = text.mid(match.range.location, match.range.length);
        const QUrl url(addressOf(written, match.url), QUrl::StrictMode);
        if (url.isValid() && isWebOrMail(url)) {
            urls.push_back(url);
        }
    }
    return urls;
}

QString ZOpenAllURLs::name() const {
    return QStringLiteral("Open All URLs");
}

void ZOpenAllURLs::run(Completion completion) {
    willRun();
    openURLsAskingAboveLimit(linksToOpen(text));
    complete(completion, std::nullopt, true);
}

}  // namespace scrivloom
