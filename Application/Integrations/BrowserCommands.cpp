/*
 * Turns a browser command into a DevTools read of the browser's tabs. run() uses the stored port
 * unless it is the one that last went unanswered; otherwise it prompts for a port first. readTabs
 * fetches the tab list, formats it for the query and completes. The two per-browser settings are
 * the shared state: a failed read marks its port as unanswered, so the next run prompts, and an
 * answer clears the mark. Each failure shown here puts up an alert and completes with no text and
 * false.
 */
#include "Application/Integrations/BrowserCommands.h"

#include <memory>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Prompt.h"
#include "Application/Commands/Settings.h"
#include "Application/Integrations/BrowserTabs.h"
#include "Application/Integrations/DevToolsTabs.h"
#include "Platform/AppKit/Alert.h"

namespace scrivloom {

namespace {

// Offered in the prompt when no valid port is stored.
constexpr int kSuggestedPort = 9222;

std::optional<int> portFrom(std::int64_t value) {
    // Zero, negative and values above the largest TCP port all count as no port, so a setting of 0
    // for not set lands here.
    if (value < 1 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

QString startingOption(int port) {
    return QStringLiteral("--remote-debugging-port=%1").arg(port);
}

void tellHowToStart(const ChromiumBrowser& browser, int port, const QString& whatHappened) {
    platform::AlertPresenter::current().runModal(
        {whatHappened,
         QStringLiteral(
             "Scrivloom reads the tabs of %1 through its remote debugging port on this computer. Quit "
             "%1 and start it again with the option %2, then run the command again.")
             .arg(browser.name, startingOption(port)),
         {}});
}

// Each query picks its BrowserCommands formatter; the empty string after the switch is reached
// only by a value outside the enum.
QString formatted(TabQuery query, const TabList& tabs) {
    switch (query) {
        case TabQuery::CurrentURL:
            return BrowserCommands::currentURL(tabs);
        case TabQuery::CurrentMarkdownLink:
            return BrowserCommands::currentMarkdownLink(tabs);
        case TabQuery::AllURLs:
            return BrowserCommands::allURLs(tabs);
        case TabQuery::AllMarkdownLinks:
            return BrowserCommands::allMarkdownLinks(tabs);
    }
    return QString();
}

// The run holds only values: the command object may be replaced by a newer
// one before the browser answers.
void readTabs(const ChromiumBrowser& browser, TabQuery query, int port, Command::Completion completion) {
    // The browser is captured by reference, while the query, port and completion are copied into
    // the callback.
    fetchDevToolsTabs(port, [&browser, query, port, completion](std::optional<TabList> tabs) {
        if (!tabs) {
            // The next run asks for the port again: there is nowhere else to
            // mend a mistyped one.
            browser.unansweredPort.set(port);
            tellHowToStart(browser, port,
                           QStringLiteral("%1 did not answer on port %2.").arg(browser.name).arg(port));
            complete(completion, std::nullopt, false);
            return;
        }
        // An answer clears the unanswered mark, so the next run goes straight to the stored port.
        browser.unansweredPort.remove();
        const QString result = formatted(query, *tabs);
        // The browser did answer here, so this alert gives no hint about starting it with the
        // port.
        if (result.isEmpty()) {
            platform::AlertPresenter::current().runModal(
                {QStringLiteral("%1 has no open tab with an address.").arg(browser.name), QString(), {}});
            complete(completion, std::nullopt, false);
            return;
        }
        complete(completion, result, true);
    });
}

}  // namespace

// Built once on first use and kept to the end of the program, so callbacks still waiting may hold
// references to it.
const ChromiumBrowser& ChromiumBrowser::chrome() {
    static const ChromiumBrowser browser{QStringLiteral("Google Chrome"), settings::chromeDevToolsPort(),
                                         settings::chromeDevToolsPortUnanswered()};
    return browser;
}

const ChromiumBrowser& ChromiumBrowser::brave() {
    static const ChromiumBrowser browser{QStringLiteral("Brave Browser"), settings::braveDevToolsPort(),
                                         settings::braveDevToolsPortUnanswered()};
    return browser;
}

void ChromiumTabCommand::run(Completion completion) {
    // Copied out of the command so the callbacks below need nothing of this object.
    const ChromiumBrowser& browser = browser_;
    const TabQuery query = query_;
    const auto stored = portFrom(browser.port.get());
    // Example: with 9222 stored and no unanswered port, the tabs are read at once; after 9222
    // failed, unansweredPort is 9222 and the prompt appears, filled with 9222.
    if (stored && browser.unansweredPort.get() != *stored) {
        willRun();
        readTabs(browser, query, *stored, std::move(completion));
        return;
    }
    const int offered = stored.value_or(kSuggestedPort);
    const PromptRequest request{QStringLiteral("Port of %1's remote debugging (start it with %2)")
                                    .arg(browser.name, startingOption(offered)),
                                QString::number(offered), false, name()};
    askFirst(
        request,
        [&browser, query, offered, completion](const QString& answer) {
            bool isNumber = false;
            // Text such as "abc" leaves isNumber false, and "70000" parses but portFrom rejects
            // it; either way the alert names the offered port, not the typed answer.
            const auto port = portFrom(answer.trimmed().toLongLong(&isNumber));
            if (!isNumber || !port) {
                tellHowToStart(browser, offered,
                               QStringLiteral("\"%1\" is not a port number.").arg(answer.trimmed()));
                complete(completion, std::nullopt, false);
                return;
            }
            // Stored before the read, so even when the read fails the prompt is filled with it
            // next time.
            browser.port.set(*port);
            readTabs(browser, query, *port, completion);
        },
        completion);
}

QString UnavailableBrowserCommand::whyUnavailable() {
    return QStringLiteral("Safari is not available on this system.");
}

void UnavailableBrowserCommand::run(Completion completion) {
    willRun();
    platform::AlertPresenter::current().runModal(
        {whyUnavailable(),
         QStringLiteral("The commands for Google Chrome and Brave Browser read their tabs."),
         {}});
    complete(completion, std::nullopt, false);
}

// The Chrome and Brave commands differ only in the name shown here and the browser and query their
// constructors pass.
QString ZGetChromeCurrentURL::name() const {
    return QStringLiteral("Get Current Google Chrome URL");
}

QString ZGetChromeCurrentMarkdownURL::name() const {
    return QStringLiteral("Get Current Chromel URL as Markdown");
}

QString ZGetChromeAllURLs::name() const {
    return QStringLiteral("Get All Chrome URLs");
}

QString ZGetChromeAllMarkdownURLs::name() const {
    return QStringLiteral("Get All Chrome URLs as Markdown");
}

QString ZGetBraveCurrentURL::name() const {
    return QStringLiteral("Get Current Brave URL");
}

QString ZGetBraveCurrentMarkdownURL::name() const {
    return QStringLiteral("Get Current Bravel URL as Markdown");
}

QString ZGetBraveAllURLs::name() const {
    return QStringLiteral("Get All Brave URLs");
}

QString ZGetBraveAllMarkdownURLs::name() const {
    return QStringLiteral("Get All Brave URLs as Markdown");
}

QString ZGetSafariCurrentPageSource::name() const {
    return QStringLiteral("Get Current Safari Web Page Source");
}

QString ZGetSafariCurrentURL::name() const {
    return QStringLiteral("Get Current Safari URL");
}

QString ZGetSafariCurrentMarkdownURL::name() const {
    return QStringLiteral("Get Current Safaril URL as Markdown");
}

QString ZGetSafariAllURLs::name() const {
    return QStringLiteral("Get All Safari URLs");
}

// Like every Safari command, it differs only by its name and runs UnavailableBrowserCommand::run.
QString ZGetSafariAllMarkdownURLs::name() const {
    return QStringLiteral("Get All Safari URLs as Markdown");
}

}  // namespace scrivloom
