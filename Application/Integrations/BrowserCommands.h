#pragma once

#include <QString>

#include "Application/Commands/Command.h"
#include "Application/Commands/Settings.h"

namespace scrivloom {

// What a browser tab command reads of the browser's tabs.
enum class TabQuery { CurrentURL, CurrentMarkdownLink, AllURLs, AllMarkdownLinks };

// A browser of the Chromium family, reached through the DevTools endpoint it
// opens on the loopback address when started with
// "--remote-debugging-port=PORT". The port is a setting of ours per browser
// (an integer; 0 or missing: not set yet), and so is the port that last did
// not answer (missing once the browser answered).
struct ChromiumBrowser {
    QString name;
    IntegerSetting port;
    IntegerSetting unansweredPort;

    static const ChromiumBrowser& chrome();
    static const ChromiumBrowser& brave();
};

// Reads the tabs of a running browser of the Chromium family. The input text
// is not used. Without a port setting, or when the stored port did not
// answer at the last run, the command first asks for the port on a prompt
// sheet that says how to start the browser with it, filled with the stored
// port (or a suggestion when there is none). A browser
// that cannot be reached, has no tabs or gives an empty result completes
// with no text and failure after an alert that says how to start it, so the
// note is never emptied.
class ChromiumTabCommand : public Command {
public:
    void run(Completion completion) override;

protected:
    ChromiumTabCommand(const ChromiumBrowser& browser, TabQuery query) : browser_(browser), query_(query) {}

private:
    const ChromiumBrowser& browser_;
    TabQuery query_;
};

class ZGetChromeCurrentURL : public ChromiumTabCommand {
public:
    ZGetChromeCurrentURL() : ChromiumTabCommand(ChromiumBrowser::chrome(), TabQuery::CurrentURL) {}
    QString name() const override;
};

class ZGetChromeCurrentMarkdownURL : public ChromiumTabCommand {
public:
    ZGetChromeCurrentMarkdownURL()
        : ChromiumTabCommand(ChromiumBrowser::chrome(), TabQuery::CurrentMarkdownLink) {}
    QString name() const override;
};

class ZGetChromeAllURLs : public ChromiumTabCommand {
public:
    ZGetChromeAllURLs() : ChromiumTabCommand(ChromiumBrowser::chrome(), TabQuery::AllURLs) {}
    QString name() const override;
};

class ZGetChromeAllMarkdownURLs : public ChromiumTabCommand {
public:
    ZGetChromeAllMarkdownURLs() : ChromiumTabCommand(ChromiumBrowser::chrome(), TabQuery::AllMarkdownLinks) {}
    QString name() const override;
};

class ZGetBraveCurrentURL : public ChromiumTabCommand {
public:
    ZGetBraveCurrentURL() : ChromiumTabCommand(ChromiumBrowser::brave(), TabQuery::CurrentURL) {}
    QString name() const override;
};

class ZGetBraveCurrentMarkdownURL : public ChromiumTabCommand {
public:
    ZGetBraveCurrentMarkdownURL()
        : ChromiumTabCommand(ChromiumBrowser::brave(), TabQuery::CurrentMarkdownLink) {}
    QString name() const override;
};

class ZGetBraveAllURLs : public ChromiumTabCommand {
public:
    ZGetBraveAllURLs() : ChromiumTabCommand(ChromiumBrowser::brave(), TabQuery::AllURLs) {}
    QString name() const override;
};

class ZGetBraveAllMarkdownURLs : public ChromiumTabCommand {
public:
    ZGetBraveAllMarkdownURLs() : ChromiumTabCommand(ChromiumBrowser::brave(), TabQuery::AllMarkdownLinks) {}
    QString name() const override;
};

// The commands of a browser that does not run on this system: each says so
// in an alert and completes with no text and failure.
class UnavailableBrowserCommand : public Command {
public:
    void run(Completion completion) override;

    // The alert's message, which is also the reason their menu items give.
    static QString whyUnavailable();
};

class ZGetSafariCurrentPageSource : public UnavailableBrowserCommand {
public:
    QString name() const override;
};

class ZGetSafariCurrentURL : public UnavailableBrowserCommand {
public:
    QString name() const override;
};

class ZGetSafariCurrentMarkdownURL : public UnavailableBrowserCommand {
public:
    QString name() const override;
};

class ZGetSafariAllURLs : public UnavailableBrowserCommand {
public:
    QString name() const override;
};

class ZGetSafariAllMarkdownURLs : public UnavailableBrowserCommand {
public:
    QString name() const override;
};

}  // namespace scrivloom
