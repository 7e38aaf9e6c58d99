#include "Platform/WebKit/InMemoryDocument.h"

#include <QBuffer>
#include <QHash>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <cstdint>

namespace platform {

namespace {

const QByteArray kScheme = QByteArrayLiteral("scrivloom-document");

// A scheme must be known before the web engine starts, so it is registered
// while the program loads. It has no host and grants nothing: its documents
// reach neither local files nor other schemes.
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

InMemoryDocument::InMemoryDocument(const QString& html) {
    static std::uint64_t counter = 0;
    installServerOnce();
    const QString path = QString::number(++counter);
    documents().insert(path, html.toUtf8());
    url_.setScheme(QString::fromLatin1(kScheme));
    url_.setPath(path);
}

InMemoryDocument::~InMemoryDocument() {
    documents().remove(url_.path());
}

}  // namespace platform
