/*
 * Locks a page down for outside HTML. An interceptor asks mayLoad about each request and blocks
 * the ones it refuses, and the settings switch off scripts, script-opened windows, plugins, and
 * local content's access to files and remote addresses.
 */
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "Platform/WebKit/Engine/WebEngineParts.h"

namespace platform::webengine {

namespace {

class RequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    RequestFilter(LoadFilter mayLoad, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), mayLoad_(std::move(mayLoad)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        // block(true) cancels the request; when mayLoad answers true, the request goes on
        // untouched.
        info.block(!mayLoad_(info.requestUrl()));
    }

private:
    LoadFilter mayLoad_;
};

}  // namespace

void restrictToInlineContent(QWebEnginePage& page, LoadFilter mayLoad) {
    // With the page as its QObject parent, the filter is deleted along with the page.
    page.setUrlRequestInterceptor(new RequestFilter(std::move(mayLoad), &page));
    QWebEngineSettings* settings = page.settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
}

}  // namespace platform::webengine
