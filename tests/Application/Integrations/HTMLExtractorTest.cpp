/*
 * Tests HTMLExtractor, which loads HTML into a web engine page with scripts turned off and reports
 * the visible text once through its gotResults callback. The extract helper runs the
 * ZExtractTextFromHTML command on a manual clock until it completes, waits for its page to go
 * away, and then drains deferred deletions and the main queue, so any late second report would
 * show in the call count. The fixture's own extractor is driven directly, with Reports recording
 * every callback. Those tests check the time-out, a call with no input, and a second call made
 * while the first is still under way.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include "Application/Integrations/HTMLExtractor.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ManualTime.h"
#include "tests/support/WebEngineTesting.h"

namespace scrivloom {
namespace {

// Runs once during static initialisation, before any test creates a page.
const bool kWebEnginePrepared = support::prepareWebEngine();

// Every report of one extractor.
struct Reports {
    // The count lets a test prove the extractor reported exactly once, while text and success keep
    // the last report.
    int count = 0;
    std::optional<QString> text;
    bool success = false;

    HTMLExtractor::Results callback() {
        return [this](std::optional<QString> reported, bool succeeded) {
            ++count;
            text = std::move(reported);
            success = succeeded;
        };
    }
};

support::CommandResult extract(const QString& html) {
    // The extractor's time-out runs on the dispatch clock, which stands still
    // here: a machine busy enough to slow the web engine past it must not
    // turn a page that does finish into a failure. The time-out has its own
    // test below.
    support::ManualTime time;
    ZExtractTextFromHTML command;
    command.text = html;
    support::PendingRun run(command);
    // The first wait ends at the first completion, whether it succeeds or fails.
    support::runWebEngineUntil([&] { return run.result().calls > 0; });
    // Whatever else the page still sends must not complete the run again.
    support::runWebEngineUntil([&] { return command.extractor->webView() == nullptr; });
    // Deletions queued by the teardown and tasks still waiting on the main queue run here, before
    // the result is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::Dispatch::drainMain();
    return run.result();
}

class HTMLExtractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        extractor.gotResults = reports.callback();
    }

    HTMLExtractor extractor;
    Reports reports;
};

TEST_F(HTMLExtractorTest, TheTextIsWhatAReaderSeesWithHiddenElementsLeftOut) {
    const auto result = extract(
        QStringLiteral("<html><head><title>Not shown</title><style>.gone{display:none}</style></head><body>"
                       "<h1>Heading</h1><p>First <b>bold</b> line</p><p class=gone>styled away</p>"
                       "<div hidden>hidden attribute</div><p style=\"visibility:hidden\">invisible</p>"
                       "<ul><li>one</li><li>two</li></ul></body></html>"));

    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    // The title, the style text, and the elements hidden by a class rule, by the hidden attribute
    // and by visibility:hidden are all left out. Paragraphs are parted by a blank line and list
    // items by a single line feed.
    EXPECT_EQ(result.text, QStringLiteral("Heading\n\nFirst bold line\n\none\ntwo"));
}

TEST_F(HTMLExtractorTest, FallbackTextForBrowsersWithoutScriptsIsLeftOut) {
    // A reader's browser runs scripts, so it never shows what a page keeps
    // for browsers that do not; the extraction page runs none itself.
    const struct {
        const char* html;
        const char16_t* text;
    } rows[] = {
        {"<p>x</p><noscript><p>Please enable JavaScript to continue.</p></noscript><p>y</p>", u"x\n\ny"},
        {"<p>before <noscript>fallback</noscript>after</p>", u"before after"},
        {"<head><noscript><style>p { display: none }</style></noscript></head><p>shown</p>", u"shown"},
    };
    for (const auto& row : rows) {
        const auto result = extract(QString::fromUtf8(row.html));
        EXPECT_TRUE(result.success) << row.html;
        EXPECT_EQ(result.text, QString::fromUtf16(row.text)) << row.html;
    }
}

TEST_F(HTMLExtractorTest, AFragmentWithoutABodyYieldsItsText) {
    // No html or body element is given, yet the entity is decoded and the non-Latin text comes
    // through as it is.
    const auto result =
        extract(QStringLiteral("Caf\u00e9 <i>cr\u00e8me</i> &amp; <span>\u4e2d\u6587</span>"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("Caf\u00e9 cr\u00e8me & \u4e2d\u6587"));
}

TEST_F(HTMLExtractorTest, AnEmptyPageYieldsEmptyTextAndNothingIsAFailure) {
    const auto empty = extract(QString());
    EXPECT_EQ(empty.calls, 1);
    EXPECT_TRUE(empty.success);
    EXPECT_EQ(empty.text, QString());

    // No input at all reports a failure at once, without creating a page.
    extractor.extractText(std::nullopt);
    EXPECT_EQ(reports.count, 1);
    EXPECT_FALSE(reports.success);
    EXPECT_EQ(reports.text, std::nullopt);
    EXPECT_EQ(extractor.webView(), nullptr);
}

TEST_F(HTMLExtractorTest, APageScriptChangesNothingAndNothingRemoteIsLoaded) {
    support::LocalHttpServer server;
    // Any fetched resource would be a stylesheet hiding every paragraph. A request count of zero
    // shows that the link, image, iframe, object and script image were never loaded. "original"
    // shows the script never ran.
    server.setDefaultHandler([](const support::LocalHttpServer::Request&) {
        return support::LocalHttpServer::Reply{200, {{"Content-Type", "text/css"}}, "p { display: none }"};
    });
    const QString remote = QString::fromStdString(server.url("/"));
    const auto result = extract(
        QStringLiteral("<html><head><link rel=stylesheet href=\"%1style.css\"></head><body>"
                       "<p id=t>original</p><img src=\"%1image.png\" alt=\"\">"
                       "<iframe src=\"%1frame.html\"></iframe><object data=\"%1object.html\"></object>"
                       "<script>document.getElementById('t').textContent = 'changed';"
                       "new Image().src = '%1script.png';</script></body></html>")
            .arg(remote));

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("original"));
    EXPECT_EQ(server.requestCount(), 0u);
}

// The style sheet sits inside the page itself, so it still applies even though remote ones are
// never loaded.
TEST_F(HTMLExtractorTest, AnInlineStyleSheetStillHidesWhatItHides) {
    const auto result = extract(
        QStringLiteral("<style>p.note { display: none }</style><p>kept</p><p class=note>dropped</p>"));
    EXPECT_EQ(result.text, QStringLiteral("kept"));
}

TEST_F(HTMLExtractorTest, APageThatDoesNotFinishEndsAtTheTimeOutOnce) {
    support::ManualTime time;
    extractor.extractText(QStringLiteral("<p>late</p>"));
    const QPointer<QWebEnginePage> page = qobject_cast<QWebEnginePage*>(extractor.webView());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));

    // The page gets no chance to finish: only the dispatch clock moves.
    platform::MainLoop::advance(HTMLExtractor::kTimeoutSeconds - 0.5);
    EXPECT_EQ(reports.count, 0);
    platform::MainLoop::advance(0.5);
    EXPECT_EQ(reports.count, 1);
    EXPECT_FALSE(reports.success);
    EXPECT_EQ(reports.text, std::nullopt);
    EXPECT_EQ(extractor.webView(), nullptr);

    // Once the abandoned page is gone nothing can report again.
    EXPECT_TRUE(support::runWebEngineUntil([&] { return page.isNull(); }));
    platform::Dispatch::drainMain();
    EXPECT_EQ(reports.count, 1);
}

TEST_F(HTMLExtractorTest, AFinishedExtractionLeavesNoTimeOutBehind) {
    support::ManualTime time;
    extractor.extractText(QStringLiteral("<p>quick</p>"));
    ASSERT_TRUE(support::runWebEngineUntil([&] { return reports.count > 0; }));
    // The extraction finished, so moving the clock to twice the time-out brings no second report.
    platform::MainLoop::advance(HTMLExtractor::kTimeoutSeconds * 2);
    EXPECT_EQ(reports.count, 1);
    EXPECT_TRUE(reports.success);
    EXPECT_EQ(reports.text, QStringLiteral("quick"));
}

TEST_F(HTMLExtractorTest, ANewExtractionReplacesOneUnderWayWhichNeverReports) {
    extractor.extractText(QStringLiteral("<p>first</p>"));
    const QPointer<QObject> first = extractor.webView();
    // The second call replaces the first. Only one report arrives, it carries the second text, and
    // the first page is destroyed.
    extractor.extractText(QStringLiteral("<p>second</p>"));
    ASSERT_TRUE(support::runWebEngineUntil([&] { return reports.count > 0 && first.isNull(); }));
    EXPECT_EQ(reports.count, 1);
    EXPECT_EQ(reports.text, QStringLiteral("second"));
}

TEST_F(HTMLExtractorTest, PagesLargerThanAnInlineDocumentAreRead) {
    QString html = QStringLiteral("<body>");
    const QString paragraph = QStringLiteral("<p>Gr\u00fc\u00dfe aus dem Absatz Nummer %1.</p>\n");
    int count = 0;
    // Builds about three million characters of numbered paragraphs, each with non-ASCII letters.
    while (html.size() < 3 * 1024 * 1024) {
        html += paragraph.arg(++count);
    }
    const auto result = extract(html);
    ASSERT_TRUE(result.success);
    ASSERT_TRUE(result.text);
    EXPECT_TRUE(result.text->startsWith(QStringLiteral("Gr\u00fc\u00dfe aus dem Absatz Nummer 1.\n")));
    EXPECT_TRUE(result.text->endsWith(QStringLiteral("Nummer %1.").arg(count)));
    // A blank line parts each pair of paragraphs, so n paragraphs give 2(n-1) line feeds. For
    // example, 3 paragraphs give 4. The "\n" in the source between paragraphs adds none.
    EXPECT_EQ(result.text->count(u'\n'), 2 * (count - 1));
}

}  // namespace
}  // namespace scrivloom
