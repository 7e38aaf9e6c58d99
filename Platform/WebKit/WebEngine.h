#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QObject;
class QWidget;

namespace platform {

// The web engine (Qt WebEngine, Chromium and the libraries under them) lives
// in a module of its own (Engine/), loaded when the first page is made: its
// libraries took a third of every start to map and relocate, and it made a
// GL context before any window existed, though few runs show or read a web
// page. The module is built with the program from the same sources and
// compiler, so the table below passes Qt and standard types as they are.
// Everything here is for the main thread only.

// Whether a page may load `url` (the document itself included).
using LoadFilter = std::function<bool(const QUrl& url)>;
// Whether a navigation to `url` may go ahead: `linkActivated` when the user
// followed a link, `mainFrame` when it would replace the page itself.
using NavigationDecider = std::function<bool(const QUrl& url, bool linkActivated, bool mainFrame)>;

// Every page made here is fit for HTML that comes from outside: its own
// scripts do not run (scripts run through runScript, in a world of their
// own, still do), plugins are off, and it reaches neither local files nor
// remote addresses; every request it makes, its document included, goes
// only where its LoadFilter allows.
struct WebEngine {
    // Serves `html` (UTF-8) at the in-memory document address with `path`
    // until it is withdrawn (see InMemoryDocument).
    void (*serveDocument)(const QString& path, const QByteArray& html);
    void (*withdrawDocument)(const QString& path);
    // An off-screen page of the default profile that loads no images and
    // shows no error pages; `loaded` hears of every load that finishes,
    // with its success. Owned by `parent`.
    QObject* (*makeTextPage)(QObject* parent, LoadFilter mayLoad, std::function<void(bool ok)> loaded);
    // A view of a page of the default profile that asks `decide` about every
    // navigation. A page the view's page would open in a new window or tab
    // loads nothing: its first navigation is asked about as a link followed
    // (never the main frame). The view's context menu offers none of the
    // page actions a page without history, source file or downloads could not
    // carry out. Owned by `parent`.
    QWidget* (*makePreviewView)(QWidget* parent, LoadFilter mayLoad, NavigationDecider decide);
    // Loads `url` into a page or view made above.
    void (*load)(QObject* pageOrView, const QUrl& url);
    // Runs `script` in the page's application world and hands `done` (when
    // given) its value; a script error gives an invalid value.
    void (*runScript)(QObject* page, const QString& script, std::function<void(const QVariant& value)> done);
};

// The name under which the module exports its table, a `const WebEngine`.
inline constexpr const char* kWebEngineSymbol = "scrivloom_web_engine";

// The engine, loaded the first time it is asked for and never unloaded; null
// (after one line on standard error saying why) when it cannot be loaded,
// and no page can be shown then.
const WebEngine* webEngine();

}  // namespace platform
