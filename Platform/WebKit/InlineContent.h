#pragma once

#include <QUrl>
#include <functional>

class QWebEnginePage;

namespace platform {

// Makes `page` fit for HTML that comes from outside: the page's own scripts
// do not run (scripts the application injects into a world of its own
// still do), plugins are off, and the page reaches neither local files nor
// remote addresses. Every request the page makes, the document itself
// included, goes only where `mayLoad` allows. The filter belongs to the page.
void restrictToInlineContent(QWebEnginePage& page, std::function<bool(const QUrl& url)> mayLoad);

}  // namespace platform
