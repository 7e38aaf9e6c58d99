#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>

#include "Platform/WebKit/Engine/WebEngineParts.h"

namespace platform::webengine {

namespace {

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
    NewWindowPage(QWebEngineProfile* profile, QObject* parent, NavigationDecider decide)
        : QWebEnginePage(profile, parent), decide_(std::move(decide)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
        deleteLater();
        // Never the preview's own frame, so never one of its own loads.
        decide_(url, type == NavigationTypeLinkClicked, false);
        return false;
    }

private:
    NavigationDecider decide_;
};

class PreviewPage : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, QObject* parent, NavigationDecider decide)
        : QWebEnginePage(profile, parent), decide_(std::move(decide)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return decide_(url, type == NavigationTypeLinkClicked, isMainFrame);
    }

    QWebEnginePage* createWindow(WebWindowType) override {
        return new NewWindowPage(profile(), parent(), decide_);
    }

private:
    NavigationDecider decide_;
};

}  // namespace

QWidget* makePreviewView(QWidget* parent, LoadFilter mayLoad, NavigationDecider decide) {
    auto* view = new PreviewView(parent);
    auto* page = new PreviewPage(QWebEngineProfile::defaultProfile(), view, std::move(decide));
    restrictToInlineContent(*page, std::move(mayLoad));
    view->setPage(page);
    return view;
}

}  // namespace platform::webengine
