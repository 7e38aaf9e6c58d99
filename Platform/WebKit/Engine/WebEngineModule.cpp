/*
 * Builds the table the module exports: the text page, load and runScript helpers defined here,
 * plus the document server and preview view from the module's other files. The program finds the
 * table by its symbol name and calls the module only through these pointers.
 */
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "Platform/WebKit/Engine/WebEngineParts.h"

namespace platform::webengine {

namespace {

QObject* makeTextPage(QObject* parent, LoadFilter mayLoad, std::function<void(bool ok)> loaded) {
    auto* page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), parent);
    restrictToInlineContent(*page, std::move(mayLoad));
    page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The page is the connection's context, so the callback is dropped once the page is deleted.
    QObject::connect(page, &QWebEnginePage::loadFinished, page, std::move(loaded));
    return page;
}

void load(QObject* pageOrView, const QUrl& url) {
    // Accepts either kind of object made by this module; any other object is ignored.
    if (auto* page = qobject_cast<QWebEnginePage*>(pageOrView)) {
        page->load(url);
    } else if (auto* view = qobject_cast<QWebEngineView*>(pageOrView)) {
        view->load(url);
    }
}

void runScript(QObject* pageObject, const QString& script, std::function<void(const QVariant& value)> done) {
    auto* page = qobject_cast<QWebEnginePage*>(pageObject);
    if (page == nullptr) {
        return;
    }
    // An empty done takes the overload without a callback, so no value is sent back.
    if (done) {
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(done));
    } else {
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
}

}  // namespace

}  // namespace platform::webengine

// C linkage and default visibility keep this name unmangled and exported, so that it matches
// kWebEngineSymbol. The pointers follow the order of WebEngine's fields.
extern "C" __attribute__((visibility("default"))) const platform::WebEngine scrivloom_web_engine{
    &platform::webengine::serveDocument, &platform::webengine::withdrawDocument,
    &platform::webengine::makeTextPage,  &platform::webengine::makePreviewView,
    &platform::webengine::load,          &platform::webengine::runScript};
