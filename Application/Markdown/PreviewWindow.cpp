#include "Application/Markdown/PreviewWindow.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>

#include "Platform/AppKit/Workspace.h"
#include "Platform/WebKit/InMemoryDocument.h"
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

// Page actions that can do nothing here: the page goes nowhere by itself,
// so it has no history to go back in and nothing to reload or stop; its
// source is the note; a link the menu opens is not one the user followed,
// so it would go nowhere; and nothing is saved or downloaded from a page
// whose links open on the desktop.
constexpr QWebEnginePage::WebAction kUnavailableActions[] = {
    QWebEnginePage::Back,
    QWebEnginePage::Forward,
    QWebEnginePage::Stop,
    QWebEnginePage::Reload,
    QWebEnginePage::ReloadAndBypassCache,
    QWebEnginePage::SavePage,
    QWebEnginePage::ViewSource,
    QWebEnginePage::InspectElement,
    QWebEnginePage::OpenLinkInThisWindow,
    QWebEnginePage::OpenLinkInNewWindow,
    QWebEnginePage::OpenLinkInNewTab,
    QWebEnginePage::OpenLinkInNewBackgroundTab,
    QWebEnginePage::DownloadLinkToDisk,
    QWebEnginePage::DownloadImageToDisk,
    QWebEnginePage::DownloadMediaToDisk,
};

// The preview's view: its context menu offers what is left of the engine's
// own once the unavailable actions are gone, and nothing when that is nothing.
class PreviewView : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        for (const QWebEnginePage::WebAction action : kUnavailableActions) {
            menu->removeAction(pageAction(action));
        }
        const QList<QAction*> offered = menu->actions();
        if (std::all_of(offered.begin(), offered.end(),
                        [](const QAction* action) { return action->isSeparator(); })) {
            delete menu;
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
};

// The page of a window the preview's page asks for: a link that opens in a
// new window, or one followed with a modifier key or the middle button. It
// loads nothing: its first navigation is decided like a link followed on the
// preview itself, and then it deletes itself.
class NewWindowPage : public QWebEnginePage {
public:
    NewWindowPage(QWebEngineProfile* profile, WebBrowserViewController* controller)
        : QWebEnginePage(profile, controller), controller_(controller) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
        deleteLater();
        // Never the preview's own frame, so never one of its own loads.
        controller_->decidePolicyForNavigation(url, type == NavigationTypeLinkClicked, false);
        return false;
    }

private:
    WebBrowserViewController* controller_;
};

}  // namespace

class PreviewPage : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, WebBrowserViewController* controller)
        : QWebEnginePage(profile, controller), controller_(controller) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return controller_->decidePolicyForNavigation(url, type == NavigationTypeLinkClicked, isMainFrame);
    }

    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowPage(profile(), controller_); }

private:
    WebBrowserViewController* controller_;
};

WebBrowserViewController::WebBrowserViewController(QWidget* parent)
    : QWidget(parent), webView_(new PreviewView(this)) {
    auto* page = new PreviewPage(QWebEngineProfile::defaultProfile(), this);
    // Nothing the previewed HTML names is fetched: no remote images, style
    // sheets or frames, and no local files either; only the page itself.
    platform::restrictToInlineContent(*page, [this](const QUrl& url) {
        return url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("about") ||
               isShown(url);
    });
    webView_->setPage(page);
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
    webView_->load(document_->url());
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
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    resize(720, 800);
}

void WebBrowserWindowController::orderFront() {
    // Getting the application out of the way minimises this window with the
    // others, and show() leaves a minimised window minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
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
