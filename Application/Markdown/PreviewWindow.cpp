#include "Application/Markdown/PreviewWindow.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "Platform/AppKit/Workspace.h"
#include "Platform/WebKit/InlineContent.h"

namespace scrivloom {

namespace {

bool leavesForTheDesktop(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

WebBrowserWindowController* sharedWindow = nullptr;

void releaseSharedWindow() {
    delete sharedWindow;
    sharedWindow = nullptr;
}

}  // namespace

class PreviewPage : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, WebBrowserViewController* controller)
        : QWebEnginePage(profile, controller), controller_(controller) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return controller_->decidePolicyForNavigation(url, type == NavigationTypeLinkClicked, isMainFrame);
    }

private:
    WebBrowserViewController* controller_;
};

WebBrowserViewController::WebBrowserViewController(QWidget* parent)
    : QWidget(parent), webView_(new QWebEngineView(this)) {
    auto* page = new PreviewPage(QWebEngineProfile::defaultProfile(), this);
    // Nothing the previewed HTML names is fetched: no remote images, style
    // sheets or frames, and no local files either.
    platform::restrictToInlineContent(*page, [](const QUrl& url) {
        const QString scheme = url.scheme();
        return scheme == QLatin1String("data") || scheme == QLatin1String("about");
    });
    webView_->setPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);
    setHtml(std::nullopt);
}

void WebBrowserViewController::setHtml(std::optional<QString> html) {
    html_ = std::move(html);
    ++ownLoadsPending_;
    webView_->setHtml(html_.value_or(QString()), QUrl());
}

bool WebBrowserViewController::decidePolicyForNavigation(const QUrl& url, bool linkActivated,
                                                         bool mainFrame) {
    if (linkActivated) {
        if (leavesForTheDesktop(url)) {
            platform::Workspace::shared().openURL(url);
        }
    } else if (mainFrame && ownLoadsPending_ > 0 && url.scheme() == QLatin1String("data")) {
        --ownLoadsPending_;
        return true;
    }
    ++refusedNavigations_;
    emit navigationRefused();
    return false;
}

WebBrowserWindowController::WebBrowserWindowController() : content_(new WebBrowserViewController(this)) {
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    resize(720, 800);
}

void WebBrowserWindowController::orderFront() {
    show();
    raise();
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
