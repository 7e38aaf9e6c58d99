#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include "Application/Markdown/MarkdownCommands.h"
#include "Application/Markdown/PreviewWindow.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Workspace.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingWorkspace.h"
#include "tests/support/WebEngineTesting.h"

namespace scrivloom {
namespace {

const bool kWebEnginePrepared = support::prepareWebEngine();

// Runs the event loop until `signal` of `sender` fires or 20 seconds pass (a
// safety net only: the engine answers in well under a second).
template <class Sender, class Signal>
bool waitFor(Sender* sender, Signal signal) {
    QEventLoop loop;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

QString pageHtml(QWebEngineView& view) {
    QEventLoop loop;
    QString html;
    view.page()->toHtml([&](const QString& result) {
        html = result;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return html;
}

class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        platform::Workspace::setShared(&workspace_);
    }
    void TearDown() override { platform::Workspace::setShared(nullptr); }

    support::CommandResult preview(const QString& text) {
        ZMarkdownPreview command;
        command.text = text;
        return support::runCommand(command);
    }

    support::FakeShell shell_;
    support::RecordingWorkspace workspace_;
};

TEST_F(PreviewWindowTest, PreviewingTwiceReusesOneWindowAndReplacesThePage) {
    const support::CommandResult first = preview(QStringLiteral("# First"));
    EXPECT_TRUE(first.success);
    EXPECT_EQ(first.text, std::nullopt);
    WebBrowserWindowController* window = &webBrowserWindowController();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    window->hide();
    preview(QStringLiteral("*second* <b>raw</b>"));
    EXPECT_EQ(&webBrowserWindowController(), window);
    EXPECT_TRUE(window->isVisible());
    WebBrowserViewController& content = window->contentViewController();
    EXPECT_EQ(content.html(), QStringLiteral("<p><em>second</em> <b>raw</b></p>\n"));
    waitFor(content.webView(), &QWebEngineView::loadFinished);
    const QString shown = pageHtml(*content.webView());
    EXPECT_TRUE(shown.contains(QStringLiteral("<em>second</em>"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("First")));
}

TEST_F(PreviewWindowTest, APreviewBringsBackTheWindowTheApplicationMinimised) {
    // A quiet run from the clipboard gets the application out of the way,
    // the preview window included; the next preview must show it again.
    ASSERT_TRUE(preview(QStringLiteral("# From clipboard")).success);
    WebBrowserWindowController& window = webBrowserWindowController();
    platform::ApplicationControl::hide();
    ASSERT_TRUE(window.isMinimized());

    ASSERT_TRUE(preview(QStringLiteral("# From the editor")).success);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(PreviewWindowTest, ANoteOfSeveralMegabytesReplacesThePageToo) {
    // A page handed over as a data address stops at 2 MB, and the window
    // would go on showing the note before.
    preview(QStringLiteral("small note"));
    WebBrowserViewController& content = webBrowserWindowController().contentViewController();
    waitFor(content.webView(), &QWebEngineView::loadFinished);
    QString large;
    while (large.size() < 3 * 1024 * 1024) {
        large += QStringLiteral("A paragraph of the large note, long enough to fill it up.\n\n");
    }
    large += QStringLiteral("The very last paragraph.");

    bool loaded = false;
    QObject::connect(
        content.webView(), &QWebEngineView::loadFinished, content.webView(),
        [&loaded](bool ok) { loaded = ok; }, Qt::SingleShotConnection);
    preview(large);
    waitFor(content.webView(), &QWebEngineView::loadFinished);
    EXPECT_TRUE(loaded);
    const QString shown = pageHtml(*content.webView());
    EXPECT_TRUE(shown.contains(QStringLiteral("The very last paragraph."))) << shown.left(200).toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("small note")));
}

TEST_F(PreviewWindowTest, AnEmptyTextShowsAnEmptyPage) {
    EXPECT_TRUE(preview(QString()).success);
    EXPECT_EQ(webBrowserWindowController().contentViewController().html(), QString());
}

TEST_F(PreviewWindowTest, ClickedWebAndMailLinksGoToTheWorkspaceAndTheOthersNowhere) {
    WebBrowserViewController& content = webBrowserWindowController().contentViewController();
    EXPECT_FALSE(content.decidePolicyForNavigation(QUrl("http://example.com/a"), true, true));
    EXPECT_FALSE(content.decidePolicyForNavigation(QUrl("mailto:me@example.com"), true, true));
    EXPECT_FALSE(content.decidePolicyForNavigation(QUrl("file:///etc/passwd"), true, true));
    EXPECT_FALSE(content.decidePolicyForNavigation(QUrl("javascript:alert(1)"), true, true));
    EXPECT_FALSE(content.decidePolicyForNavigation(QUrl("https://example.com/"), false, true));
    EXPECT_FALSE(content.decidePolicyForNavigation(QUrl("https://example.com/"), false, false));
    EXPECT_EQ(workspace_.opened,
              (std::vector<QUrl>{QUrl("http://example.com/a"), QUrl("mailto:me@example.com")}));
}

TEST_F(PreviewWindowTest, APageThatNavigatesByItselfGoesNowhereAndOpensNothing) {
    WebBrowserViewController& content = webBrowserWindowController().contentViewController();
    // The engine itself stops a page's way to a local file; the way to a web
    // address is asked about and refused.
    const struct {
        const char* target;
        bool asked;
    } rows[] = {{"file:///etc/hostname", false}, {"https://example.com/", true}};
    for (const auto& row : rows) {
        const int refusedBefore = content.refusedNavigations();
        ASSERT_TRUE(preview(QStringLiteral("<meta http-equiv=\"refresh\" content=\"0; url=%1\">\n\nstays")
                                .arg(QLatin1String(row.target)))
                        .success);
        ASSERT_TRUE(waitFor(content.webView(), &QWebEngineView::loadFinished)) << row.target;
        const QUrl shown = content.webView()->url();
        EXPECT_NE(shown.scheme(), QUrl(QLatin1String(row.target)).scheme());
        if (row.asked) {
            // The refresh is asked about once the page has loaded.
            while (content.refusedNavigations() == refusedBefore) {
                ASSERT_TRUE(waitFor(&content, &WebBrowserViewController::navigationRefused)) << row.target;
            }
        } else {
            // Nothing is asked; give the refresh time to go wherever it would.
            QEventLoop settle;
            QTimer::singleShot(1500, &settle, &QEventLoop::quit);
            settle.exec();
        }
        EXPECT_EQ(content.webView()->url(), shown) << row.target;
        EXPECT_TRUE(pageHtml(*content.webView()).contains(QStringLiteral("stays"))) << row.target;
    }
    EXPECT_TRUE(workspace_.opened.empty());
    EXPECT_FALSE(content.webView()->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
}

}  // namespace
}  // namespace scrivloom
