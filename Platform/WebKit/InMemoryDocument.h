#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// An HTML document that a web page loads from memory, whatever its size
// (a page's own HTML string is limited to a few megabytes). While the object
// lives, url() answers with its text as UTF-8 HTML in the default web
// profile; afterwards the address answers nothing. Main thread only.
class InMemoryDocument {
public:
    explicit InMemoryDocument(const QString& html);
    ~InMemoryDocument();
    InMemoryDocument(const InMemoryDocument&) = delete;
    InMemoryDocument& operator=(const InMemoryDocument&) = delete;

    const QUrl& url() const { return url_; }

private:
    QUrl url_;
};

}  // namespace platform
