#include "Loom/LoomView.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "Loom/LoomTextRenderers.h"
#include "Loom/Rendering.h"

namespace loom {

namespace {

bool hasSchemeHandler(const QWebEngineProfile* profile, const QUrl& url) {
    return profile->urlSchemeHandler(url.scheme().toUtf8()) != nullptr;
}

bool isLocalScheme(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

// Compared as canonical paths, so neither ".." nor a symbolic link leads out
// of the folder; a file that does not exist has no canonical path and is not inside.
bool isInsideFolder(const QString& path, const QString& folder) {
    if (folder.isEmpty()) {
        return false;
    }
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

// The rendered Markdown is outside input: nothing it names is fetched from
// the network or read from the disk outside the page's folder, whatever
// loads it (images, style sheets, frames).
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    LocalOnlyInterceptor(LoomView* view, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), view_(view) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        info.block(!view_->mayLoad(info.requestUrl()));
    }

private:
    LoomView* view_;
};

}  // namespace

class LoomViewPage : public QWebEnginePage {
public:
    LoomViewPage(QWebEngineProfile* profile, LoomView* view) : QWebEnginePage(profile, view), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
        return view_->decidePolicyForNavigation(url, type == NavigationTypeLinkClicked);
    }

private:
    LoomView* view_;
};

LoomView::LoomView(LoomViewSettings settings, QWidget* parent)
    : QWebEngineView(parent),
      bundle_(settings.templateBundle ? *settings.templateBundle : TemplateBundle::defaultBundle()),
      writableBundle_(settings.writableBundle),
      options_(settings.options),
      didLoadSuccessfully_(std::move(settings.didLoadSuccessfully)),
      decidesNavigation_(settings.openLinksInBrowser || didLoadSuccessfully_ != nullptr),
      linkOpener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    if (!QFile::exists(bundle_.pagePath())) {
        qFatal("The page template %s has no index.html", qPrintable(bundle_.path()));
    }
    QWebEngineProfile* profile =
        settings.configuration ? settings.configuration : new QWebEngineProfile(this);
    auto* page = new LoomViewPage(profile, this);
    page->setUrlRequestInterceptor(new LocalOnlyInterceptor(this, page));
    QWebEngineSettings* pageSettings = page->settings();
    pageSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The page reads its own style sheets and images; the interceptor keeps
    // it to its folder.
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    pageSettings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    setPage(page);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok && didLoadSuccessfully_) {
            didLoadSuccessfully_();
        }
    });
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &LoomView::clearTemporaryDirectory);
    }
}

std::unique_ptr<LoomView> LoomView::create(const QString& markdown, LoomViewSettings settings,
                                           LoomViewError* error, QWidget* parent) {
    std::unique_ptr<LoomView> view(new LoomView(std::move(settings), parent));
    if (std::optional<LoomViewError> failure = view->renderAndLoad(markdown)) {
        if (error != nullptr) {
            *error = *failure;
        }
        return nullptr;
    }
    return view;
}

LoomView::~LoomView() {
    clearTemporaryDirectory();
    // The page goes before the view's own teardown, which would otherwise
    // release the page's profile while the page still exists.
    delete page();
}

std::optional<LoomViewError> LoomView::update(const QString& markdown, std::optional<LoomOptions> options,
                                              std::function<void()> didLoadSuccessfully) {
    if (options) {
        options_ = *options;
    }
    if (didLoadSuccessfully) {
        didLoadSuccessfully_ = std::move(didLoadSuccessfully);
    }
    return renderAndLoad(markdown);
}

void LoomView::clearTemporaryDirectory() {
    pages_.clear();
}

std::optional<LoomViewError> LoomView::renderAndLoad(const QString& markdown) {
    LoomResult<QString> html = rendering::markdownToHTML(markdown, options_);
    if (!html) {
        return LoomViewError{html.error(), {}};
    }
    QFile templateFile(bundle_.pagePath());
    if (!templateFile.open(QIODevice::ReadOnly)) {
        return LoomViewError{std::nullopt, templateFile.errorString()};
    }
    QString page = QString::fromUtf8(templateFile.readAll());
    page.replace(QStringLiteral("LOOM_HTML"), *html);
    if (std::optional<LoomViewError> error = pages_.write(bundle_, page)) {
        return error;
    }
    const QUrl pageUrl = QUrl::fromLocalFile(pages_.pagePath());
    load(pageUrl);
    return std::nullopt;
}

bool LoomView::mayLoad(const QUrl& url) const {
    if (url.isLocalFile()) {
        return isInsideFolder(url.toLocalFile(), pages_.pageFolder());
    }
    return isLocalScheme(url) || hasSchemeHandler(page()->profile(), url);
}

bool LoomView::decidePolicyForNavigation(const QUrl& url, bool linkActivated) {
    if (!decidesNavigation_ || url.isEmpty() || !linkActivated) {
        return true;
    }
    if (hasSchemeHandler(page()->profile(), url)) {
        return true;
    }
    // Outside links go to the browser; other schemes (file, custom ones without
    // a handler) could start programs through the desktop, so they go nowhere.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        linkOpener_(url);
    }
    return false;
}

}  // namespace loom
