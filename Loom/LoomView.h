#pragma once

#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>

#include "Loom/LoomOptions.h"
#include "Loom/PageFolder.h"
#include "Loom/TemplateBundle.h"

class QWebEngineProfile;

namespace loom {

class LoomViewPage;

// How a LoomView is made.
struct LoomViewSettings {
    // Followed links go to the browser (they do anyway once a load callback
    // is given: the view then decides about navigation itself).
    bool openLinksInBrowser = false;
    // The page template; the library's own when absent.
    std::optional<TemplateBundle> templateBundle;
    // Kept for callers; pages are always written to a temporary copy.
    bool writableBundle = false;
    // The web profile (scheme handlers, storage); the default one, kept in memory only, when null.
    QWebEngineProfile* configuration = nullptr;
    LoomOptions options;
    // Called after each page load that finishes successfully.
    std::function<void()> didLoadSuccessfully;
};

// A web view that shows Markdown as a page made from a template: the HTML
// replaces every "LOOM_HTML" of the template's "index.html", and the page is
// written beside a temporary copy of the template's files and loaded from
// there. The page runs no scripts, loads nothing from the network and reads
// no file outside its page folder; a followed link leaves the view only for
// the browser, and only for http, https and mailto. Main thread only.
class LoomView : public QWebEngineView {
    Q_OBJECT
public:
    using LinkOpener = std::function<void(const QUrl&)>;

    // A view showing `markdown`; null, with `error` set when given, when the first page cannot be made.
    static std::unique_ptr<LoomView> create(const QString& markdown, LoomViewSettings settings,
                                            LoomViewError* error = nullptr, QWidget* parent = nullptr);
    ~LoomView() override;

    // Shows `markdown`. Given options and callback replace the stored ones
    // (and stay even when the update fails); on failure the page shown before stays.
    std::optional<LoomViewError> update(const QString& markdown,
                                        std::optional<LoomOptions> options = std::nullopt,
                                        std::function<void()> didLoadSuccessfully = nullptr);

    // Removes the latest page's temporary folder (also done at quit and when the view goes).
    void clearTemporaryDirectory();

    LoomOptions options() const { return options_; }
    const TemplateBundle& bundle() const { return bundle_; }
    bool writableBundle() const { return writableBundle_; }
    // The "Loom" folder of the latest page; empty before the first.
    QString temporaryDirectory() const { return pages_.pageFolder(); }

    // Where followed links go; the desktop's browser unless replaced (tests put in a recorder).
    void setLinkOpener(LinkOpener opener) { linkOpener_ = std::move(opener); }

    // Whether a navigation to `url` may go ahead in the view. Once the view
    // decides about navigation (see LoomViewSettings), a link the user
    // followed stays only when the profile has a handler for its scheme;
    // otherwise it is cancelled and http, https and mailto links go to the
    // link opener. Every other navigation (the page's own loads) goes ahead.
    bool decidePolicyForNavigation(const QUrl& url, bool linkActivated);

    // Whether the page may load `url`: a file only when it exists inside the
    // latest page's folder, ".." and symbolic links resolved; qrc, data, blob
    // and about URLs, and those whose scheme has a handler in the profile;
    // nothing else.
    bool mayLoad(const QUrl& url) const;

private:
    LoomView(LoomViewSettings settings, QWidget* parent);
    std::optional<LoomViewError> renderAndLoad(const QString& markdown);

    TemplateBundle bundle_;
    bool writableBundle_;
    LoomOptions options_;
    std::function<void()> didLoadSuccessfully_;
    bool decidesNavigation_;
    PageFolder pages_;
    LinkOpener linkOpener_;
};

}  // namespace loom
