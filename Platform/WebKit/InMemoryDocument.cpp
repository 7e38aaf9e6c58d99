/*
 * Registers an HTML string with the web module under a fresh numeric path, and withdraws it on
 * destruction.
 */
#include "Platform/WebKit/InMemoryDocument.h"

#include <cstdint>

#include "Platform/WebKit/WebEngine.h"

namespace platform {

namespace {

// Known to the engine's module, which serves the documents.
constexpr char kScheme[] = "scrivloom-document";

}  // namespace

InMemoryDocument::InMemoryDocument(const QString& html) {
    // The counter is never reset, so each document gets a path not used before: "1", then "2", and
    // so on.
    static std::uint64_t counter = 0;
    const QString path = QString::number(++counter);
    // Without an engine the URL is still formed, but nothing answers at it.
    if (const WebEngine* engine = webEngine()) {
        engine->serveDocument(path, html.toUtf8());
    }
    url_.setScheme(QString::fromLatin1(kScheme));
    url_.setPath(path);
}

InMemoryDocument::~InMemoryDocument() {
    if (const WebEngine* engine = webEngine()) {
        engine->withdrawDocument(url_.path());
    }
}

}  // namespace platform
