#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

#include "Platform/WebKit/WebEngine.h"

class QWebEnginePage;

// The engine's side of the web module (see WebEngine.h), over Qt WebEngine,
// which only this module links.
namespace platform::webengine {

void serveDocument(const QString& path, const QByteArray& html);
void withdrawDocument(const QString& path);

// Makes `page` fit for HTML that comes from outside: the page's own scripts
// do not run (scripts the application injects into a world of its own
// still do), plugins are off, and the page reaches neither local files nor
// remote addresses. Every request the page makes, the document itself
// included, goes only where `mayLoad` allows. The filter belongs to the page.
void restrictToInlineContent(QWebEnginePage& page, LoadFilter mayLoad);

QWidget* makePreviewView(QWidget* parent, LoadFilter mayLoad, NavigationDecider decide);

}  // namespace platform::webengine
