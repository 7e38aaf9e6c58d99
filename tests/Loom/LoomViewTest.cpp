/*
 * Tests LoomView, a web-engine view that renders Markdown into a copy of an HTML template written
 * to a temporary folder and then loads it. A fixture writes a small template with two LOOM_HTML
 * placeholders and a linked stylesheet, builds settings from it, and waits on loadFinished through
 * a nested event loop. Tests cover placeholder substitution, whether an update keeps or replaces
 * options and load callback, removal of each render's folder, link navigation decisions, disabled
 * scripts and remote loads, and which local files a page from the library's default template may
 * read. Scheme registration happens in a namespace-scope initializer so that it runs before the
 * application object exists.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "Loom/LoomView.h"
#include "tests/Loom/LoomTestSupport.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

namespace loom {
namespace {

using namespace loom::testing;

// Web engine settings that must be made before the application object exists.
const bool kWebEnginePrepared = [] {
    // When the tests run as the root user, the sandbox is switched off through its environment
    // variable.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The web engine needs shared OpenGL contexts, and this attribute only takes effect before the
    // application is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Path syntax lets URLs such as "loomtest:/inside" parse; registering a scheme is only allowed
    // before the application exists.
    QWebEngineUrlScheme scheme("loomtest");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

class NoReplyHandler : public QWebEngineUrlSchemeHandler {
public:
    // Accepts requests on the test scheme and never answers; what matters is only that the scheme
    // then has a handler installed.
    void requestStarted(QWebEngineUrlRequestJob*) override {}
};

QString readText(const QString& path) {
    QFile file(path);
    // A failed open records a test failure but still returns, giving empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Runs the event loop until `finished` is called or 20 seconds have passed
// (a safety net only: the engine answers in well under a second).
template <class Start>
void runUntil(Start start) {
    QEventLoop loop;
    // The timer and the finished callback quit the same loop, so exec returns on whichever fires
    // first; on a timeout the results keep their initial values.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    start([&] { loop.quit(); });
    loop.exec();
}

// The page's HTML as the web engine holds it.
QString pageHtml(LoomView& view) {
    QString html;
    runUntil([&](auto finished) {
        // toHtml answers asynchronously, so the loop runs until the callback has stored the
        // result.
        view.page()->toHtml([&html, finished](const QString& result) {
            html = result;
            finished();
        });
    });
    return html;
}

class LoomViewTest : public ::testing::Test {
protected:
    LoomViewTest() {
        // A template folder with an index.html holding two placeholders and a stylesheet it links,
        // so tests can check both substitution and the copying of other files.
        QDir().mkpath(QString::fromStdString((folder_ / "Template").string()));
        support::writeFile(folder_ / "Template" / "index.html",
                           "<html><head><link rel=\"stylesheet\" href=\"page.css\"></head><body>"
                           "<div id=\"one\">LOOM_HTML</div><div id=\"two\">LOOM_HTML</div></body></html>");
        support::writeFile(folder_ / "Template" / "page.css", "body { color: #123456 }");
    }

    LoomViewSettings settings(std::function<void()> loaded = nullptr) {
        LoomViewSettings made;
        made.templateBundle = TemplateBundle::open(QString::fromStdString((folder_ / "Template").string()));
        // Left null when no callback is given, which changes how the view decides about links, as
        // the test of a lone load callback shows.
        made.didLoadSuccessfully = std::move(loaded);
        return made;
    }

    std::unique_ptr<LoomView> makeView(const QString& markdown, LoomViewSettings made) {
        LoomViewError error;
        // On failure create returns null and fills the error, whose message the expectation
        // prints.
        std::unique_ptr<LoomView> view = LoomView::create(markdown, std::move(made), &error);
        EXPECT_NE(view, nullptr) << error.message.toStdString();
        return view;
    }

    static bool waitForLoad(LoomView& view) {
        bool succeeded = false;
        QMetaObject::Connection connection;
        // Connects just before running the loop and disconnects after, so later loads do not call
        // into this call's expired locals.
        runUntil([&](auto finished) {
            connection =
                QObject::connect(&view, &QWebEngineView::loadFinished, [&succeeded, finished](bool ok) {
                    succeeded = ok;
                    finished();
                });
        });
        QObject::disconnect(connection);
        return succeeded;
    }

    support::TempDir folder_;
};

TEST_F(LoomViewTest, ATemplateWithTwoPlaceholdersShowsTheHtmlTwice) {
    int loads = 0;
    std::unique_ptr<LoomView> view = makeView(QStringLiteral("**bold**"), settings([&] { ++loads; }));
    ASSERT_TRUE(waitForLoad(*view));
    // Exactly one callback for the one load.
    EXPECT_EQ(loads, 1);
    const QString written = readText(view->temporaryDirectory() + QStringLiteral("/index.html"));
    // Both placeholders hold the same rendered HTML, and none is left in the written page.
    EXPECT_EQ(written.count(QStringLiteral("<p><strong>bold</strong></p>")), 2);
    EXPECT_FALSE(written.contains(QStringLiteral("LOOM_HTML")));
    // The template's stylesheet is copied next to the page.
    EXPECT_TRUE(QFile::exists(view->temporaryDirectory() + QStringLiteral("/page.css")));
    // The engine's own copy of the page, read back asynchronously, also has both copies.
    EXPECT_EQ(pageHtml(*view).count(QStringLiteral("<strong>bold</strong>")), 2);
}

TEST_F(LoomViewTest, UpdatesKeepOptionsAndCallbackUnlessGivenNewOnes) {
    int firstLoads = 0;
    int secondLoads = 0;
    LoomViewSettings made = settings([&] { ++firstLoads; });
    // unsafe keeps raw HTML, so "<b>y</b>" appears verbatim after the update that passes no
    // options.
    made.options = LoomOptions::unsafe;
    std::unique_ptr<LoomView> view = makeView(QStringLiteral("<i>x</i>"), std::move(made));
    ASSERT_TRUE(waitForLoad(*view));
    ASSERT_FALSE(view->update(QStringLiteral("<b>y</b>")).has_value());
    ASSERT_TRUE(waitForLoad(*view));
    EXPECT_EQ(view->options(), LoomOptions::unsafe);
    EXPECT_TRUE(readText(view->temporaryDirectory() + QStringLiteral("/index.html"))
                    .contains(QStringLiteral("<b>y</b>")));
    // The original callback fired for both loads, since the update gave no new one.
    EXPECT_EQ(firstLoads, 2);
    ASSERT_FALSE(
        view->update(QStringLiteral("<b>z</b>"), LoomOptions::none(), [&] { ++secondLoads; }).has_value());
    ASSERT_TRUE(waitForLoad(*view));
    EXPECT_EQ(view->options(), LoomOptions::none());
    EXPECT_TRUE(readText(view->temporaryDirectory() + QStringLiteral("/index.html"))
                    .contains(QStringLiteral("<!-- raw HTML omitted -->z")));
    EXPECT_EQ(firstLoads, 2);
    EXPECT_EQ(secondLoads, 1);
}

TEST_F(LoomViewTest, EachRenderRemovesThePreviousPageFolderAndClearingRemovesTheLast) {
    std::unique_ptr<LoomView> other = makeView(QStringLiteral("other"), settings());
    const QString otherFolder = other->temporaryDirectory();
    std::unique_ptr<LoomView> view = makeView(QStringLiteral("one"), settings());
    const QString first = view->temporaryDirectory();
    ASSERT_TRUE(QFile::exists(first + QStringLiteral("/index.html")));
    ASSERT_FALSE(view->update(QStringLiteral("two")).has_value());
    const QString second = view->temporaryDirectory();
    // Each update writes a new folder; the previous folder and its parent are both gone, so every
    // render has a parent folder of its own.
    EXPECT_NE(first, second);
    EXPECT_FALSE(QDir(first).exists());
    EXPECT_FALSE(QDir(QFileInfo(first).path()).exists());
    EXPECT_TRUE(QFile::exists(second + QStringLiteral("/index.html")));
    view->clearTemporaryDirectory();
    EXPECT_FALSE(QDir(second).exists());
    // Clearing one view leaves another view's folder in place; that folder goes only when its own
    // view is destroyed.
    EXPECT_TRUE(QDir(otherFolder).exists());
    other.reset();
    EXPECT_FALSE(QDir(otherFolder).exists());
}

TEST_F(LoomViewTest, FollowedLinksGoToTheBrowserUnlessTheirSchemeHasAHandler) {
    QWebEngineProfile profile;
    NoReplyHandler handler;
    // The handler is installed on the profile the view is given, which makes the test scheme one
    // the view keeps internal.
    profile.installUrlSchemeHandler("loomtest", &handler);
    LoomViewSettings made = settings();
    made.openLinksInBrowser = true;
    made.configuration = &profile;
    std::unique_ptr<LoomView> view = makeView(QStringLiteral("[a](http://example.com)"), std::move(made));
    std::vector<QUrl> opened;
    view->setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
    // Expected decisions: http and mailto links go to the opener and are refused in the view; the
    // handled scheme is allowed; a file URL outside the page folder is refused without being
    // opened; the page's own folder with false and an empty URL are allowed.
    EXPECT_FALSE(view->decidePolicyForNavigation(QUrl("http://example.com/"), true));
    EXPECT_FALSE(view->decidePolicyForNavigation(QUrl("mailto:someone@example.com"), true));
    EXPECT_TRUE(view->decidePolicyForNavigation(QUrl("loomtest:/inside"), true));
    EXPECT_FALSE(view->decidePolicyForNavigation(QUrl("file:///etc/passwd"), true));
    EXPECT_TRUE(view->decidePolicyForNavigation(QUrl::fromLocalFile(view->temporaryDirectory()), false));
    EXPECT_TRUE(view->decidePolicyForNavigation(QUrl(), true));
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("http://example.com/"), QUrl("mailto:someone@example.com")}));
}

TEST_F(LoomViewTest, ALoadCallbackAloneMakesTheViewDecideAboutLinks) {
    // Only a load callback is set, without openLinksInBrowser; the view still hands the link to
    // the opener and refuses it.
    std::unique_ptr<LoomView> deciding = makeView(QStringLiteral("x"), settings([] {}));
    std::vector<QUrl> opened;
    deciding->setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
    EXPECT_FALSE(deciding->decidePolicyForNavigation(QUrl("https://example.com/"), true));
    EXPECT_EQ(opened.size(), 1u);
    std::unique_ptr<LoomView> passive = makeView(QStringLiteral("x"), settings());
    passive->setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
    // With neither setting the view allows the navigation and does not call the opener.
    EXPECT_TRUE(passive->decidePolicyForNavigation(QUrl("https://example.com/"), true));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(LoomViewTest, PagesRunNoScriptsAndLoadNothingRemote) {
    support::LocalHttpServer server;
    server.setHandler("/pixel.png",
                      support::LocalHttpServer::Reply{200, {{"Content-Type", "image/png"}}, "x"});
    const QString markdown = QStringLiteral("![remote](%1)\n\n<script>document.title='ran'</script>\n")
                                 .arg(QString::fromStdString(server.url("/pixel.png")));
    LoomViewSettings made = settings();
    // unsafe lets the script tag reach the page, so a script that does not run must be due to the
    // engine settings rather than to raw HTML being omitted.
    made.options = LoomOptions::unsafe;
    std::unique_ptr<LoomView> view = makeView(markdown, std::move(made));
    ASSERT_TRUE(waitForLoad(*view));
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    // The script would set the title to "ran".
    EXPECT_NE(view->title(), QStringLiteral("ran"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(LoomViewDefaultTemplate, ThePageReadsFilesOnlyFromItsOwnFolder) {
    // Settings with no template bundle use the library's own template.
    std::unique_ptr<LoomView> view = LoomView::create(QStringLiteral("# Hello"), LoomViewSettings{});
    ASSERT_NE(view, nullptr);
    const QString folder = view->temporaryDirectory();
    support::TempDir elsewhere;
    support::writeFile(elsewhere / "outside.txt", "outside");
    const QString outside = QString::fromStdString((elsewhere / "outside.txt").string());
    // A file beside the page folder, reachable through "..", must still be refused.
    const QString beside = QFileInfo(folder).path() + QStringLiteral("/beside.txt");
    support::writeFile(beside.toStdString(), "beside");
    // A link inside the folder pointing to a file outside it must be refused: being inside the
    // folder by path is not enough.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.txt")));
    support::LocalHttpServer server;
    struct Case {
        QUrl url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {QUrl::fromLocalFile(folder + QStringLiteral("/style.css")), true},
        {QUrl::fromLocalFile(QStringLiteral("/etc/hostname")), false},
        {QUrl::fromLocalFile(outside), false},
        {QUrl::fromLocalFile(folder + QStringLiteral("/../beside.txt")), false},
        {QUrl::fromLocalFile(folder + QStringLiteral("/link.txt")), false},
        {QUrl(QString::fromStdString(server.url("/"))), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->mayLoad(c.url), c.allowed) << c.url.toString().toStdString();
    }
}

TEST(LoomViewDefaultTemplate, TheLibrarysOwnTemplateRendersIntoItsPage) {
    std::unique_ptr<LoomView> view = LoomView::create(QStringLiteral("# Hello"), LoomViewSettings{});
    ASSERT_NE(view, nullptr);
    const QString written = readText(view->temporaryDirectory() + QStringLiteral("/index.html"));
    // The library's template puts the rendered heading into the written page and ships a style.css
    // beside it.
    EXPECT_TRUE(written.contains(QStringLiteral("<h1>Hello</h1>")));
    EXPECT_TRUE(QFile::exists(view->temporaryDirectory() + QStringLiteral("/style.css")));
}

}  // namespace
}  // namespace loom
