#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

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

// Runs the event loop until `signal` of `sender` fires or 60 seconds pass (a
// safety net only: the engine answers a small page in well under a second,
// but a page of megabytes takes several on a busy machine).
template <class Sender, class Signal>
bool waitFor(Sender* sender, Signal signal) {
    QEventLoop loop;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

// The view the web engine made for the controller.
QWebEngineView* viewOf(const WebBrowserViewController& content) {
    return qobject_cast<QWebEngineView*>(content.webView());
}

QString pageHtml(QWebEngineView& view) {
    QEventLoop loop;
    QString html;
    view.page()->toHtml([&](const QString& result) {
        html = result;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return html;
}

// The user's mouse on the page; places on it are fractions of its width and
// height. The engine drops what reaches a page before it is ready for input,
// so the mouse first rests on a link until the engine reports that link under
// it: the page is then laid out and takes clicks. The engine reports a link
// only when it changes, and may find it under the mouse by itself as the page
// loads, so the mouse watches from before the pages it is used on load.
class MouseOnThePage {
public:
    explicit MouseOnThePage(QWebEngineView& view)
        : view_(view),
          watch_(QObject::connect(view.page(), &QWebEnginePage::linkHovered,
                                  [this](const QString& link) { hovered_ = link; })) {}
    ~MouseOnThePage() { QObject::disconnect(watch_); }
    MouseOnThePage(const MouseOnThePage&) = delete;
    MouseOnThePage& operator=(const MouseOnThePage&) = delete;

    bool restOnLink(QPointF at, const QString& url) {
        return support::runWebEngineUntil([&] {
            send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            return hovered_ == url;
        });
    }

    void click(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        send(QEvent::MouseButtonPress, at, button, button, modifiers);
        send(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
    }

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers) {
        // The engine makes the widget that takes the input with its first page.
        QWidget* surface = view_.focusProxy();
        const QPointF local(at.x() * surface->width(), at.y() * surface->height());
        QMouseEvent event(type, local, surface->mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(surface, &event);
    }

    QWebEngineView& view_;
    QString hovered_;
    QMetaObject::Connection watch_;
};

const QPointF kMiddle(0.5, 0.5);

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
    window->hide();
    preview(QStringLiteral("*second* <b>raw</b>"));
    EXPECT_EQ(&webBrowserWindowController(), window);
    EXPECT_TRUE(window->isVisible());
    WebBrowserViewController& content = window->contentViewController();
    EXPECT_EQ(content.html(), QStringLiteral("<p><em>second</em> <b>raw</b></p>\n"));
    waitFor(viewOf(content), &QWebEngineView::loadFinished);
    const QString shown = pageHtml(*viewOf(content));
    EXPECT_TRUE(shown.contains(QStringLiteral("<em>second</em>"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("First")));
}

// The test screen (800 x 600) is shorter than the page's own height: the
// window has to fit it, frame included, and open where it hides no part of
// the note's window while there is room beside it; the person brings the
// note's window back in front of it at will.
TEST_F(PreviewWindowTest, TheWindowOpensBesideTheMainWindowWhollyOnTheScreenAndStaysBehindWhenRaised) {
    webBrowserWindowController().hide();
    QWidget main;
    main.setGeometry(10, 40, 40, 300);
    main.show();
    ASSERT_TRUE(preview(QStringLiteral("# Placed")).success);
    WebBrowserWindowController& window = webBrowserWindowController();
    ASSERT_TRUE(window.isVisible());

    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame at " << frame.x() << "," << frame.y() << " size " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.left(), main.frameGeometry().right() + 1) << "beside the main window";
    EXPECT_EQ(frame.height(), available.height()) << "as tall as the screen allows";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    window.hide();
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
    waitFor(viewOf(content), &QWebEngineView::loadFinished);
    QString large;
    while (large.size() < 3 * 1024 * 1024) {
        large += QStringLiteral("A paragraph of the large note, long enough to fill it up.\n\n");
    }
    large += QStringLiteral("The very last paragraph.");

    bool loaded = false;
    QObject::connect(
        viewOf(content), &QWebEngineView::loadFinished, viewOf(content), [&loaded](bool ok) { loaded = ok; },
        Qt::SingleShotConnection);
    preview(large);
    waitFor(viewOf(content), &QWebEngineView::loadFinished);
    EXPECT_TRUE(loaded);
    const QString shown = pageHtml(*viewOf(content));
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

TEST_F(PreviewWindowTest, ALinkOpenedAsANewWindowGoesWhereAClickedLinkGoes) {
    WebBrowserViewController& content = webBrowserWindowController().contentViewController();
    const struct {
        const char* name;
        const char* href;
        bool newWindow;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    } rows[] = {
        {"a plain click", "https://example.com/a", false, Qt::LeftButton, Qt::NoModifier},
        {"a link to a new window", "https://example.com/b", true, Qt::LeftButton, Qt::NoModifier},
        {"a control click", "https://example.com/c", false, Qt::LeftButton, Qt::ControlModifier},
        {"a shift click", "mailto:me@example.com", false, Qt::LeftButton, Qt::ShiftModifier},
        {"a middle click", "https://example.com/d", false, Qt::MiddleButton, Qt::NoModifier},
    };
    MouseOnThePage mouse(*viewOf(content));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        workspace_.opened.clear();
        const QString href = QLatin1String(row.href);
        // The link fills the page, so the middle of the view is on it.
        ASSERT_TRUE(preview(QStringLiteral("<a href=\"%1\"%2 style=\"position:fixed;inset:0\">the link</a>")
                                .arg(href, row.newWindow ? QStringLiteral(" target=\"_blank\"") : QString()))
                        .success);
        ASSERT_TRUE(waitFor(viewOf(content), &QWebEngineView::loadFinished));
        const QUrl shown = viewOf(content)->url();
        const int refusedBefore = content.refusedNavigations();
        ASSERT_TRUE(mouse.restOnLink(kMiddle, href));

        mouse.click(kMiddle, row.button, row.modifiers);

        while (content.refusedNavigations() == refusedBefore) {
            ASSERT_TRUE(waitFor(&content, &WebBrowserViewController::navigationRefused));
        }
        EXPECT_EQ(workspace_.opened, std::vector<QUrl>{QUrl(href)});
        EXPECT_EQ(viewOf(content)->url(), shown);
    }
}

TEST_F(PreviewWindowTest, AFormSentToANewWindowGoesNowhere) {
    // Only a link the user follows leaves the preview, in a new window as in
    // place; a form is not one.
    WebBrowserViewController& content = webBrowserWindowController().contentViewController();
    MouseOnThePage mouse(*viewOf(content));
    ASSERT_TRUE(
        preview(
            QStringLiteral(
                "<a href=\"https://example.com/ready\" style=\"position:fixed;inset:0 0 50% 0\">ready</a>\n\n"
                "<form action=\"https://example.com/form\" target=\"_blank\">"
                "<button style=\"position:fixed;inset:50% 0 0 0\">send</button></form>"))
            .success);
    ASSERT_TRUE(waitFor(viewOf(content), &QWebEngineView::loadFinished));
    const QUrl shown = viewOf(content)->url();
    const int refusedBefore = content.refusedNavigations();
    ASSERT_TRUE(mouse.restOnLink(QPointF(0.5, 0.25), QStringLiteral("https://example.com/ready")));

    mouse.click(QPointF(0.5, 0.75), Qt::LeftButton, Qt::NoModifier);

    while (content.refusedNavigations() == refusedBefore) {
        ASSERT_TRUE(waitFor(&content, &WebBrowserViewController::navigationRefused));
    }
    EXPECT_TRUE(workspace_.opened.empty());
    EXPECT_EQ(viewOf(content)->url(), shown);
}

TEST_F(PreviewWindowTest, TheContextMenuOfALinkOffersOnlyWhatWorksInThePreview) {
    WebBrowserViewController& content = webBrowserWindowController().contentViewController();
    QWebEngineView& view = *viewOf(content);
    MouseOnThePage mouse(view);
    // A second page gives the view a history to go back in.
    ASSERT_TRUE(preview(QStringLiteral("first")).success);
    ASSERT_TRUE(waitFor(&view, &QWebEngineView::loadFinished));
    ASSERT_TRUE(
        preview(QStringLiteral("<a href=\"https://example.com/\" style=\"position:fixed;inset:0\">link</a>"))
            .success);
    ASSERT_TRUE(waitFor(&view, &QWebEngineView::loadFinished));

    ASSERT_TRUE(mouse.restOnLink(kMiddle, QStringLiteral("https://example.com/")));
    mouse.click(kMiddle, Qt::RightButton, Qt::NoModifier);
    QMenu* menu = nullptr;
    ASSERT_TRUE(support::runWebEngineUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));

    const QList<QAction*> offered = menu->actions();
    EXPECT_TRUE(offered.contains(view.pageAction(QWebEnginePage::CopyLinkToClipboard)));
    for (const QWebEnginePage::WebAction action :
         {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload, QWebEnginePage::SavePage,
          QWebEnginePage::ViewSource, QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewWindow,
          QWebEnginePage::DownloadLinkToDisk}) {
        EXPECT_FALSE(offered.contains(view.pageAction(action))) << action;
    }
    menu->close();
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
        ASSERT_TRUE(waitFor(viewOf(content), &QWebEngineView::loadFinished)) << row.target;
        const QUrl shown = viewOf(content)->url();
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
        EXPECT_EQ(viewOf(content)->url(), shown) << row.target;
        EXPECT_TRUE(pageHtml(*viewOf(content)).contains(QStringLiteral("stays"))) << row.target;
    }
    EXPECT_TRUE(workspace_.opened.empty());
    EXPECT_FALSE(viewOf(content)->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
}

}  // namespace
}  // namespace scrivloom
