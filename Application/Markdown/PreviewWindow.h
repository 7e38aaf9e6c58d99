#pragma once

#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

namespace platform {
class InMemoryDocument;
}

namespace scrivloom {

// The page of the preview window. It shows HTML made from the user's text,
// so it runs no scripts, loads nothing from the network and goes nowhere by
// itself: only a link the user follows leaves the page, and only an http,
// https or mailto link, which goes to the desktop's browser or mail program,
// whether it was followed in place or opened as a new window or tab. Its
// context menu offers no page action that a page without history, source
// file or downloads could not carry out.
class WebBrowserViewController : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowserViewController(QWidget* parent = nullptr);
    ~WebBrowserViewController() override;

    // The web engine's view (a QWebEngineView); a blank widget when the
    // engine cannot be loaded.
    QWidget* webView() const { return webView_; }

    const std::optional<QString>& html() const { return html_; }
    // Stores `html` and loads it at once (nothing: an empty page), with no
    // base address. Pages of any size load: they are served from memory.
    void setHtml(std::optional<QString> html);

    // Whether the page may go to `url`: only the loads of setHtml(); a link
    // the user followed is cancelled and handed to the workspace when its
    // scheme is http, https or mailto.
    bool decidePolicyForNavigation(const QUrl& url, bool linkActivated, bool mainFrame);
    // Navigations refused since the controller was made (tests wait on it).
    int refusedNavigations() const { return refusedNavigations_; }

signals:
    void navigationRefused();

private:
    // Whether `url` is the page setHtml() loaded last.
    bool isShown(const QUrl& url) const;

    QWidget* webView_;
    std::optional<QString> html_;
    // The page shown, served from memory for as long as it is shown.
    std::unique_ptr<platform::InMemoryDocument> document_;
    // Loads started by setHtml() that the page has not asked about yet.
    int ownLoadsPending_ = 0;
    int refusedNavigations_ = 0;
};

// The one preview window, made on the first preview and reused for every
// later one; closing it only hides it. An ordinary window: the note's window
// comes back in front of it when the person brings it forward.
class WebBrowserWindowController : public QWidget {
    Q_OBJECT
public:
    WebBrowserWindowController();

    WebBrowserViewController& contentViewController() const { return *content_; }
    // Shows the window in front of the others, minimised or not before,
    // without taking the keyboard focus. A window that was not open opens
    // beside the application's main window, as tall as the screen allows,
    // its frame wholly on the screen.
    void orderFront();

private:
    void placeBesideMainWindow();

    WebBrowserViewController* content_;
};

// The process-wide preview window, made on first use (main thread only) and
// released when the application object goes.
WebBrowserWindowController& webBrowserWindowController();

}  // namespace scrivloom
