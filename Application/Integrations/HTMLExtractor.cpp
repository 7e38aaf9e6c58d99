/*
 * Runs each HTML-to-text extraction as one short-lived off-screen page. extractText sets up the
 * page, a parse poll and a timeout; the first of these to succeed or fail leads to report. report
 * always ends the page first, so a null webView_ means no extraction is under way. Every
 * asynchronous callback checks that its page is still webView_, so an ended page's results are
 * ignored.
 */
#include "Application/Integrations/HTMLExtractor.h"

#include <QStringList>
#include <QTimer>

#include "Application/Commands/Completing.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/WebKit/InMemoryDocument.h"
#include "Platform/WebKit/WebEngine.h"

namespace scrivloom {

HTMLExtractor::HTMLExtractor() = default;

// The page, a child of the extractor, goes with it.
HTMLExtractor::~HTMLExtractor() = default;

void HTMLExtractor::extractText(const std::optional<QString>& html) {
    // Any extraction under way is ended first, and its report is never made.
    endPage();
    if (!html) {
        report(std::nullopt, false);
        return;
    }
    const platform::WebEngine* engine = platform::webEngine();
    if (engine == nullptr) {
        report(std::nullopt, false);
        return;
    }
    document_ = std::make_unique<platform::InMemoryDocument>(*html);
    const QUrl documentURL = document_->url();
    // An ended page may still report a load before it goes: only the
    // current one counts.
    auto made = std::make_shared<QPointer<QObject>>();
    // The load callback is made before the page exists, so it finds its page through made, which
    // is filled in just after.
    QObject* const page = engine->makeTextPage(
        this, [documentURL](const QUrl& url) { return url == documentURL; },
        [this, made](bool ok) {
            if (*made && *made == webView_) {
                didFinishNavigation(ok);
            }
        });
    *made = page;
    webView_ = page;
    // Parented to the page, the poll stops when the page is deleted.
    auto* poll = new QTimer(page);
    connect(poll, &QTimer::timeout, this, [this, page] {
        if (page == webView_) {
            readIfParsed();
        }
    });
    poll->start(kParsedPollMilliseconds);
    const QPointer<HTMLExtractor> self(this);
    timeout_ = platform::Dispatch::scheduleTimer(platform::Dispatch::main(), kTimeoutSeconds, false, [self] {
        // A report clears webView_, so a timer that fires after the text was read does nothing.
        if (self && self->webView_) {
            self->report(std::nullopt, false);
        }
    });
    // Loading starts last, once the callbacks, the poll and the timeout are in place.
    engine->load(page, documentURL);
}

QObject* HTMLExtractor::webView() const {
    return webView_;
}

void HTMLExtractor::innerText(const QString& tag, std::function<void(std::optional<QString>)> completion) {
    if (!webView_) {
        completion(std::nullopt);
        return;
    }
    const QString script =
        QStringLiteral("document.getElementsByTagName('") + tag + QStringLiteral("')[0].innerText;");
    platform::webEngine()->runScript(webView_, script,
                                     [completion = std::move(completion)](const QVariant& value) {
                                         // A missing element gives undefined, not a string, and so
                                         // gives nothing.
                                         if (value.typeId() == QMetaType::QString) {
                                             completion(value.toString());
                                         } else {
                                             completion(std::nullopt);
                                         }
                                     });
}

void HTMLExtractor::readIfParsed() {
    if (reading_ || !webView_ || !document_) {
        return;
    }
    const QPointer<HTMLExtractor> self(this);
    const QPointer<QObject> page = webView_;
    const QString documentURL = document_->url().toString();
    platform::webEngine()->runScript(
        webView_, QStringLiteral("[document.URL, document.readyState];"),
        [self, page, documentURL](const QVariant& value) {
            if (!self || !page || page != self->webView_) {
                return;
            }
            const QStringList state = value.toStringList();
            // Before the document loads, the page holds a blank one, so its URL must match ours. A
            // blank document's "complete" is ignored.
            if (state.size() == 2 && state[0] == documentURL &&
                (state[1] == QLatin1String("interactive") || state[1] == QLatin1String("complete"))) {
                self->didFinishNavigation(true);
            }
        });
}

void HTMLExtractor::didFinishNavigation(bool ok) {
    // The load callback and the poll may both get here; reading_ lets only the first of them read.
    if (reading_) {
        return;
    }
    if (!ok) {
        report(std::nullopt, false);
        return;
    }
    reading_ = true;
    // With scripts off the page shows what it keeps for browsers without
    // them; a reader's browser runs scripts and never shows that. Scripts of
    // one world run in order, so it is gone before the text is read.
    platform::webEngine()->runScript(
        webView_,
        QStringLiteral("document.querySelectorAll('noscript').forEach((element) => element.remove());"),
        nullptr);
    const QPointer<HTMLExtractor> self(this);
    const QPointer<QObject> page = webView_;
    innerText(QStringLiteral("body"), [self, page](std::optional<QString> body) {
        if (!self || !page || page != self->webView_) {
            return;
        }
        // An empty body text is still a string and is reported. Only a non-string falls back to
        // html, and if that also fails, the report is no text with success.
        if (body) {
            self->report(std::move(body), true);
            return;
        }
        self->innerText(QStringLiteral("html"), [self, page](std::optional<QString> whole) {
            if (self && page && page == self->webView_) {
                self->report(std::move(whole), true);
            }
        });
    });
}

void HTMLExtractor::report(std::optional<QString> text, bool success) {
    endPage();
    if (gotResults) {
        // A copy: the callback may start the next extraction, which replaces it.
        const Results results = gotResults;
        results(std::move(text), success);
    }
}

void HTMLExtractor::endPage() {
    // Clearing reading_ lets the next extraction read its own page.
    reading_ = false;
    if (timeout_) {
        timeout_->cancel();
        timeout_.reset();
    }
    if (webView_) {
        // Later: this may run inside one of the page's own callbacks.
        webView_->deleteLater();
        webView_ = nullptr;
    }
    document_.reset();
}

ZExtractTextFromHTML::ZExtractTextFromHTML() : extractor(std::make_shared<HTMLExtractor>()) {}

QString ZExtractTextFromHTML::name() const {
    return QStringLiteral("Extract Text From HTML");
}

void ZExtractTextFromHTML::run(Completion completion) {
    // Counted before the extraction, whatever its outcome.
    willRun();
    // This replaces the callback of an earlier run, whose extraction extractText then ends without
    // a report.
    extractor->gotResults = [completion = std::move(completion)](std::optional<QString> text, bool success) {
        complete(completion, std::move(text), success);
    };
    extractor->extractText(text);
}

}  // namespace scrivloom
