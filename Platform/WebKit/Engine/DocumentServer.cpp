#include <QBuffer>
#include <QHash>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "Platform/WebKit/Engine/WebEngineParts.h"

namespace platform::webengine {

namespace {

const QByteArray kScheme = QByteArrayLiteral("scrivloom-document");

// A scheme must be known before the web engine starts, so it is registered
// while the module loads, before any page is made. It has no host and grants
// nothing: its documents reach neither local files nor other schemes.
const bool kSchemeRegistered = [] {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

QHash<QString, QByteArray>& documents() {
    static QHash<QString, QByteArray> served;
    return served;
}

class DocumentServer : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const auto found = documents().constFind(job->requestUrl().path());
        if (found == documents().constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(*found);
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }
};

void installServerOnce() {
    static bool installed = false;
    if (!installed) {
        QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
        profile->installUrlSchemeHandler(kScheme, new DocumentServer(profile));
        installed = true;
    }
}

}  // namespace

void serveDocument(const QString& path, const QByteArray& html) {
    installServerOnce();
    documents().insert(path, html);
}

void withdrawDocument(const QString& path) {
    documents().remove(path);
}

}  // namespace platform::webengine
