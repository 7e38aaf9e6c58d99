#include "Application/Markdown/PreviewWindow.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/WindowPlacement.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/WebKit/InMemoryDocument.h"
#include "Platform/WebKit/WebEngine.h"

namespace scrivloom {

namespace {

bool leavesForTheDesktop(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

// The size the page is read best at; the screen may allow less.
constexpr QSize kPageSize(720, 800);

WebBrowserWindowController* sharedWindow = nullptr;

void releaseSharedWindow() {
    delete sharedWindow;
    sharedWindow = nullptr;
}

}  // namespace

WebBrowserViewController::WebBrowserViewController(QWidget* parent) : QWidget(parent) {
    // Nothing the previewed HTML names is fetched: no remote images, style
    // sheets or frames, and no local files either; only the page itself.
    const platform::LoadFilter mayLoad = [this](const QUrl& url) {
        return url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("about") ||
               isShown(url);
    };
    const platform::NavigationDecider decide = [this](const QUrl& url, bool linkActivated, bool mainFrame) {
        return decidePolicyForNavigation(url, linkActivated, mainFrame);
    };
    const platform::WebEngine* engine = platform::webEngine();
    webView_ = engine != nullptr ? engine->makePreviewView(this, mayLoad, decide) : new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);
    setHtml(std::nullopt);
}

WebBrowserViewController::~WebBrowserViewController() = default;

void WebBrowserViewController::setHtml(std::optional<QString> html) {
    html_ = std::move(html);
    ++ownLoadsPending_;
    // Loading from memory has no size limit, where handing the page over
    // as a data address has one of 2 MB.
    document_ = std::make_unique<platform::InMemoryDocument>(html_.value_or(QString()));
    if (const platform::WebEngine* engine = platform::webEngine()) {
        engine->load(webView_, document_->url());
    }
}

bool WebBrowserViewController::isShown(const QUrl& url) const {
    return document_ && url.adjusted(QUrl::RemoveFragment) == document_->url();
}

bool WebBrowserViewController::decidePolicyForNavigation(const QUrl& url, bool linkActivated,
                                                         bool mainFrame) {
    if (linkActivated) {
        if (leavesForTheDesktop(url)) {
            platform::Workspace::shared().openURL(url);
        }
    } else if (mainFrame && ownLoadsPending_ > 0 && isShown(url)) {
        --ownLoadsPending_;
        return true;
    }
    ++refusedNavigations_;
    emit navigationRefused();
    return false;
}

WebBrowserWindowController::WebBrowserWindowController() : content_(new WebBrowserViewController(this)) {
    setWindowTitle(QStringLiteral("Preview"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    resize(kPageSize);
}

void WebBrowserWindowController::orderFront() {
    // Getting the application out of the way minimises this window with the
    // others, and show() leaves a minimised window minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // A window the person has open stays where they put it.
    if (!isVisible()) {
        placeBesideMainWindow();
    }
    show();
    raise();
}

void WebBrowserWindowController::placeBesideMainWindow() {
    const QWidget* main = nullptr;
    for (const QWidget* window : platform::ApplicationControl::orderedWindows()) {
        if (window != this && window->isVisible() && window->windowType() == Qt::Window) {
            main = window;
            break;
        }
    }
    const QRect available = platform::availableAreaOf(main);
    const QMargins decoration = platform::decorationOf(*this, main);
    const QSize frameSize = kPageSize.grownBy(decoration);
    const QRect frame = main != nullptr ? platform::frameBeside(main->frameGeometry(), frameSize, available)
                                        : platform::frameCentredOver(available, frameSize, available);
    platform::setWindowFrame(*this, frame, decoration);
}

WebBrowserWindowController& webBrowserWindowController() {
    if (sharedWindow == nullptr) {
        sharedWindow = new WebBrowserWindowController();
        // Widgets must go while the application object still exists.
        qAddPostRoutine(releaseSharedWindow);
    }
    return *sharedWindow;
}

}  // namespace scrivloom
