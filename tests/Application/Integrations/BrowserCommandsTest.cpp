/*
 * Tests the browser URL commands against a local HTTP server that stands in for a browser's remote
 * debugging endpoint at /json/list. The fixture clears every stored port key before and after each
 * test, so a port written in one test never reaches the next. Each test stores a port or leaves it
 * unset, runs one or more commands through the support runner, and then checks the result, the
 * alerts the desktop double recorded, the sheets the fake shell showed, and the requests the
 * server received. The cases cover formatting, a separate port per browser, failures with their
 * alerts, asking for a port, rejected answers, the Safari commands and the command titles.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <typeinfo>

#include "Application/Integrations/BrowserCommands.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Integrations/WebTestDoubles.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"
#include "tests/support/LocalHttpServer.h"

namespace scrivloom {
namespace {

using support::LocalHttpServer;

// What a browser started with its remote debugging port answers: two tabs
// and a worker, the most recently used tab first.
const char* const kTwoTabs = R"([
  {"description": "", "id": "A1", "title": "Docs [draft]", "type": "page", "url": "https://docs.example/x?y=1",
   "webSocketDebuggerUrl": "ws://127.0.0.1/devtools/page/A1"},
  {"description": "", "id": "B2", "title": "Service Worker", "type": "service_worker",
   "url": "https://docs.example/sw.js"},
  {"description": "", "id": "C3", "title": " Mail ", "type": "page", "url": "https://mail.example/inbox"}
])";

// The commands read their ports from this shared store, so writing a key here decides which port a
// command queries.
platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// Both the port keys and their "Unanswered" companions are removed around each test, so no stored
// state carries over between tests.
const char* const kPortKeys[] = {"chromeDevToolsPort", "braveDevToolsPort", "chromeDevToolsPortUnanswered",
                                 "braveDevToolsPortUnanswered"};

class BrowserCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        for (const char* key : kPortKeys) {
            defaults().removeObject(key);
        }
    }
    void TearDown() override {
        for (const char* key : kPortKeys) {
            defaults().removeObject(key);
        }
    }

    // Only /json/list gets an answer: a 200 reply with a JSON content type and the given body,
    // returned for every request.
    void answerWith(const std::string& body) {
        server.setHandler("/json/list",
                          LocalHttpServer::Reply{200, {{"Content-Type", "application/json"}}, body});
    }

    // A fresh command is built on every call, so within one test only the stored defaults and the
    // server's request log carry over from one run to the next.
    template <typename Browser>
    support::CommandResult run() {
        Browser command;
        command.text = QStringLiteral("the note stays");
        return support::runCommand(command);
    }

    support::FakeShell shell;
    webtest::RecordingDesktop desktop;
    LocalHttpServer server;
};

// The expected lines show how the list is read: the service worker B2 is left out, the title "
// Mail " is trimmed to "Mail", the brackets in "Docs [draft]" stay as they are, and the current
// URL comes from the first page in the list.
TEST_F(BrowserCommandsTest, ABrowserOnTheLoopbackAddressGivesItsTabsAsLines) {
    answerWith(kTwoTabs);
    defaults().setInteger(server.port(), "chromeDevToolsPort");

    const auto all = run<ZGetChromeAllURLs>();
    EXPECT_EQ(all.calls, 1);
    EXPECT_TRUE(all.success);
    EXPECT_EQ(all.text, QStringLiteral("https://docs.example/x?y=1\nhttps://mail.example/inbox"));

    EXPECT_EQ(
        run<ZGetChromeAllMarkdownURLs>().text,
        QStringLiteral("[Docs [draft]](https://docs.example/x?y=1)\n[Mail](https://mail.example/inbox)"));
    EXPECT_EQ(run<ZGetChromeCurrentURL>().text, QStringLiteral("https://docs.example/x?y=1"));
    EXPECT_EQ(run<ZGetChromeCurrentMarkdownURL>().text,
              QStringLiteral("[Docs [draft]](https://docs.example/x?y=1)"));

    // Four runs make four GET requests, one per run, so a run does not reuse the list an earlier
    // run fetched.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/json/list");
    }
    // With the port already stored, a successful run shows no alert and asks for nothing.
    EXPECT_TRUE(desktop.alerts->shown.empty());
    EXPECT_TRUE(shell.sheets().empty());
}

// Only braveDevToolsPort is set, and the four Brave commands still reach the server through it.
TEST_F(BrowserCommandsTest, EachBrowserHasItsOwnPort) {
    answerWith(kTwoTabs);
    defaults().setInteger(server.port(), "braveDevToolsPort");

    EXPECT_EQ(run<ZGetBraveCurrentURL>().text, QStringLiteral("https://docs.example/x?y=1"));
    EXPECT_EQ(run<ZGetBraveAllURLs>().text,
              QStringLiteral("https://docs.example/x?y=1\nhttps://mail.example/inbox"));
    EXPECT_EQ(run<ZGetBraveCurrentMarkdownURL>().text,
              QStringLiteral("[Docs [draft]](https://docs.example/x?y=1)"));
    EXPECT_EQ(
        run<ZGetBraveAllMarkdownURLs>().text,
        QStringLiteral("[Docs [draft]](https://docs.example/x?y=1)\n[Mail](https://mail.example/inbox)"));
    // Chrome's port is still unset, and with no editor window it cannot be asked for.
    shell.setHasEditor(false);
    const auto chrome = run<ZGetChromeAllURLs>();
    EXPECT_FALSE(chrome.success);
    // The count is still the four Brave requests, so the failed Chrome run never queried the
    // server.
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(BrowserCommandsTest, QueriesThatFindNothingFailWithoutOutputAndSayWhy) {
    struct Case {
        const char* what;
        std::optional<std::string> answer;  // nothing: the port is closed
        const char* message;
    };
    const Case cases[] = {
        {"no browser listens", std::nullopt, "did not answer on port"},
        {"the browser has no tabs", std::string("[]"), "has no open tab"},
        {"only tabs without an address", std::string(R"([{"type": "page", "title": "New Tab", "url": ""}])"),
         "has no open tab"},
        {"an answer that is not a target list", std::string("<html>hello</html>"), "did not answer on port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.alerts->shown.clear();
        // Each case gets either a live server or a closed port. The optionals end with the loop
        // iteration, which frees that port before the next case begins.
        std::optional<LocalHttpServer> peer;
        std::optional<support::ClosedPort> closed;
        if (c.answer) {
            peer.emplace().setHandler("/json/list", LocalHttpServer::Reply{200, {}, *c.answer});
        } else {
            closed.emplace();
        }
        defaults().setInteger(peer ? peer->port() : closed->port(), "chromeDevToolsPort");

        const auto result = run<ZGetChromeCurrentURL>();
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, std::nullopt);
        // The alert list is cleared at the start of each case, so exactly one alert here means one
        // failure produced one alert.
        ASSERT_EQ(desktop.alerts->shown.size(), 1u);
        EXPECT_TRUE(desktop.alerts->shown[0].messageText.contains(QString::fromUtf8(c.message)))
            << desktop.alerts->shown[0].messageText.toStdString();
    }
    // The alerts are cleared in every iteration, so this entry is the alert from the last case,
    // the HTML answer. Its informative text names the flag that starts a browser with debugging
    // enabled.
    EXPECT_TRUE(
        desktop.alerts->shown[0].informativeText.contains(QStringLiteral("--remote-debugging-port=")));
}

// No port is stored, so the command shows a sheet instead of querying. The sheet's title and
// default input both offer 9222.
TEST_F(BrowserCommandsTest, WithoutAPortTheSheetAsksForItAndSaysHowToStartTheBrowser) {
    answerWith(kTwoTabs);

    ZGetChromeCurrentURL command;
    support::PendingRun run(command);
    ASSERT_TRUE(shell.lastSheet());
    EXPECT_TRUE(shell.lastSheet()->title->contains(QStringLiteral("--remote-debugging-port=9222")));
    EXPECT_EQ(shell.lastSheet()->defaultInput, QStringLiteral("9222"));
    // Answering with the server's port completes the pending run with the first page's URL. It
    // also stores that port and closes the sheet.
    shell.answerOK(QString::number(server.port()));

    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.text, QStringLiteral("https://docs.example/x?y=1"));
    EXPECT_EQ(defaults().integerForKey("chromeDevToolsPort"), server.port());
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
}

// A stored port that does not answer fails with an alert and no sheet. Only the next run asks
// again, and it fills in the stored port both as the default input and in the flag shown in the
// title.
TEST_F(BrowserCommandsTest, AStoredPortThatDidNotAnswerIsAskedForAgainFilledWithIt) {
    answerWith(kTwoTabs);
    const support::ClosedPort closed;
    const QString closedPort = QString::number(closed.port());
    defaults().setInteger(closed.port(), "braveDevToolsPort");

    EXPECT_FALSE(run<ZGetBraveCurrentURL>().success);
    ASSERT_EQ(desktop.alerts->shown.size(), 1u);
    EXPECT_TRUE(desktop.alerts->shown[0].messageText.contains(QStringLiteral("did not answer on port")));
    EXPECT_TRUE(shell.sheets().empty());

    ZGetBraveCurrentURL command;
    support::PendingRun again(command);
    ASSERT_TRUE(shell.lastSheet());
    EXPECT_EQ(shell.lastSheet()->defaultInput, closedPort);
    EXPECT_TRUE(shell.lastSheet()->title->contains(QStringLiteral("--remote-debugging-port=") + closedPort));
    shell.answerOK(QString::number(server.port()));
    EXPECT_EQ(again.wait().text, QStringLiteral("https://docs.example/x?y=1"));
    EXPECT_EQ(defaults().integerForKey("braveDevToolsPort"), server.port());

    // A port that answered is used again without asking.
    EXPECT_EQ(run<ZGetBraveAllURLs>().text,
              QStringLiteral("https://docs.example/x?y=1\nhttps://mail.example/inbox"));
    // Still one sheet and one alert, so once a stored port answers, the command queries it without
    // asking again.
    EXPECT_EQ(shell.sheets().size(), 1u);
    EXPECT_EQ(desktop.alerts->shown.size(), 1u);
}

TEST_F(BrowserCommandsTest, ACancelledOrUnusablePortAnswerFailsAndStoresNothing) {
    // The answers tried are an empty answer, zero, one above the largest port, two numbers and a
    // word. Every one of them fails the run and leaves braveDevToolsPort unset.
    for (const char* answer : {"", "0", "65536", "80 81", "ninety"}) {
        SCOPED_TRACE(answer);
        ZGetBraveAllURLs command;
        support::PendingRun run(command);
        shell.answerOK(answer);
        const auto result = run.wait();
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, std::nullopt);
        EXPECT_FALSE(defaults().objectForKey("braveDevToolsPort"));
    }
    ZGetBraveAllURLs command;
    support::PendingRun run(command);
    shell.answerCancel();
    EXPECT_FALSE(run.wait().success);
    // None of the six runs, including the cancelled one, ever reached the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

// Each Safari command fails without text and shows an alert with the same fixed message. That
// gives five alerts for five commands.
TEST_F(BrowserCommandsTest, TheSafariCommandsSayTheBrowserIsNotAvailable) {
    const std::vector<support::CommandResult> results = {
        run<ZGetSafariCurrentPageSource>(), run<ZGetSafariCurrentURL>(), run<ZGetSafariCurrentMarkdownURL>(),
        run<ZGetSafariAllURLs>(), run<ZGetSafariAllMarkdownURLs>()};
    for (const auto& result : results) {
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, std::nullopt);
    }
    ASSERT_EQ(desktop.alerts->shown.size(), 5u);
    for (const auto& alert : desktop.alerts->shown) {
        EXPECT_EQ(alert.messageText, QStringLiteral("Safari is not available on this system."));
    }
}

// Each command is called through a Command pointer, so this checks the name each type returns when
// called virtually.
TEST(BrowserCommandTitles, AreKeptExactlyAsStored) {
    const std::vector<std::pair<std::shared_ptr<Command>, const char*>> titles = {
        {std::make_shared<ZGetSafariCurrentPageSource>(), "Get Current Safari Web Page Source"},
        {std::make_shared<ZGetSafariCurrentURL>(), "Get Current Safari URL"},
        {std::make_shared<ZGetSafariCurrentMarkdownURL>(), "Get Current Safaril URL as Markdown"},
        {std::make_shared<ZGetSafariAllURLs>(), "Get All Safari URLs"},
        {std::make_shared<ZGetSafariAllMarkdownURLs>(), "Get All Safari URLs as Markdown"},
        {std::make_shared<ZGetChromeCurrentURL>(), "Get Current Google Chrome URL"},
        {std::make_shared<ZGetChromeCurrentMarkdownURL>(), "Get Current Chromel URL as Markdown"},
        {std::make_shared<ZGetChromeAllURLs>(), "Get All Chrome URLs"},
        {std::make_shared<ZGetChromeAllMarkdownURLs>(), "Get All Chrome URLs as Markdown"},
        {std::make_shared<ZGetBraveCurrentURL>(), "Get Current Brave URL"},
        {std::make_shared<ZGetBraveCurrentMarkdownURL>(), "Get Current Bravel URL as Markdown"},
        {std::make_shared<ZGetBraveAllURLs>(), "Get All Brave URLs"},
        {std::make_shared<ZGetBraveAllMarkdownURLs>(), "Get All Brave URLs as Markdown"},
    };
    for (const auto& [command, title] : titles) {
        // The dynamic type name in the failure message shows which command gave the title that
        // does not match.
        EXPECT_EQ(command->name(), QString::fromUtf8(title)) << typeid(*command).name();
    }
}

}  // namespace
}  // namespace scrivloom
