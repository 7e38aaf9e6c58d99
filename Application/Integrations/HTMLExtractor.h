#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Commands/Command.h"

namespace platform {
class InMemoryDocument;
class TimerSource;
}  // namespace platform

namespace scrivloom {

// Turns HTML into the text a reader would see: the HTML is loaded into an
// off-screen web page and the rendered text of its "body" element (else of
// its "html" element) is read back by a script of ours that runs in a world
// of its own. The page runs none of its own scripts and loads nothing but the
// given HTML. The text is read once the load finishes, or once the document
// is parsed: a page can hold back its load for good over a frame or object
// whose request was refused, and nothing refused would change the text.
// Each extraction reports exactly once through gotResults: the text and
// success, or no text and failure when the load failed or the document was
// not ready within kTimeoutSeconds on the dispatch clock. Main thread only.
class HTMLExtractor : public QObject {
    Q_OBJECT
public:
    using Results = std::function<void(std::optional<QString> text, bool success)>;

    static constexpr double kTimeoutSeconds = 20.0;
    // How often a page still loading is asked whether its document is parsed.
    static constexpr int kParsedPollMilliseconds = 100;

    HTMLExtractor();
    ~HTMLExtractor() override;

    Results gotResults;

    // Starts an extraction, ending the one under way without a report. No
    // HTML: no text and failure at once.
    void extractText(const std::optional<QString>& html);

    // Runs "document.getElementsByTagName('<tag>')[0].innerText;" in the
    // current page and hands `completion` its value when that is a string,
    // else nothing (a script error too).
    void innerText(const QString& tag, std::function<void(std::optional<QString>)> completion);

    // The page of the extraction under way (a QWebEnginePage); null before
    // the first one and after a report.
    QObject* webView() const;

private:
    void didFinishNavigation(bool ok);
    // Reads the text if the page's document (not the blank one before it) is
    // parsed.
    void readIfParsed();
    void report(std::optional<QString> text, bool success);
    void endPage();

    QPointer<QObject> webView_;
    std::unique_ptr<platform::InMemoryDocument> document_;
    std::shared_ptr<platform::TimerSource> timeout_;
    // Whether the text of the page under way is being read.
    bool reading_ = false;
};

// "Extract Text From HTML": hands its text to its own extractor and
// completes with what the extractor reports.
class ZExtractTextFromHTML : public Command {
public:
    ZExtractTextFromHTML();

    std::shared_ptr<HTMLExtractor> extractor;

    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
