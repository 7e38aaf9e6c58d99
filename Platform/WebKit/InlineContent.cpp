/*
 * Locks a page down for outside HTML. A request interceptor asks mayLoad about every request, the
 * document's own included, and blocks the refused ones. The settings switch off page scripts,
 * script-opened windows, plugins, and local content's reach to files and remote addresses.
 */
#include "Platform/WebKit/InlineContent.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace platform {

namespace {

class RequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    RequestFilter(std::function<bool(const QUrl&)> mayLoad, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), mayLoad_(std::move(mayLoad)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        // When mayLoad answers false the request is blocked; true lets it continue unchanged.
        info.block(!mayLoad_(info.requestUrl()));
    }

private:
    std::function<bool(const QUrl&)> mayLoad_;
};

}  // namespace

void restrictToInlineContent(QWebEnginePage& page, std::function<bool(const QUrl& url)> mayLoad) {
    // The page is the filter's QObject parent, so the filter lives exactly as long as the page.
    page.setUrlRequestInterceptor(new RequestFilter(std::move(mayLoad), &page));
    QWebEngineSettings* settings = page.settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
}

}  // namespace platform
