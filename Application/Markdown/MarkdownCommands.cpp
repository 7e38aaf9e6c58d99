/*
 * Text transformations for the Markdown commands, written as free functions over QString, plus two
 * commands. ZMarkdownPreview renders through the same renderedHTML helper that markdownToHTML
 * uses, so the preview and the conversion render alike, and hands the HTML to the process-wide
 * preview window. Each command's run calls willRun() first and then completes once, with no
 * replacement text.
 */
#include "Application/Markdown/MarkdownCommands.h"

#include "Application/Commands/Completing.h"
#include "Application/Markdown/PreviewWindow.h"
#include "Loom/Loom.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"

namespace scrivloom {

namespace {

// The application renders Markdown with raw HTML kept, as its users expect of a previewer.
loom::LoomResult<QString> renderedHTML(const QString& markdown) {
    return loom::Loom(markdown).markdownToHTML(loom::LoomOptions::unsafe);
}

}  // namespace

QString straightenQuotes(const QString& text) {
    QString result = text;
    // Each replace changes every occurrence in the local copy, so the caller's string is left as
    // it was.
    result.replace(QChar(0x2018), QLatin1Char('\''));
    result.replace(QChar(0x2019), QLatin1Char('\''));
    result.replace(QChar(0x201C), QLatin1Char('"'));
    result.replace(QChar(0x201D), QLatin1Char('"'));
    return result;
}

QString newlinesToBreaks(const QString& text) {
    QString result;
    // The input length is only a lower bound: a newline grapheme of one character grows to four,
    // so the result is never shorter.
    result.reserve(text.size());
    platform::forEachGrapheme(text, [&](QStringView character) {
        // A grapheme counts as a break only when every scalar in it is a newline, so "a\r\nb"
        // gives "a<br>b", one break for the pair.
        bool allNewlines = true;
        for (char32_t scalar : character.toUcs4()) {
            allNewlines = allNewlines && platform::isNewlineScalar(scalar);
        }
        if (allNewlines) {
            result += QStringLiteral("<br>");
        } else {
            result += character;
        }
        return true;
    });
    return result;
}

QString breaksToNewlines(const QString& text) {
    QString result = text;
    // The tags are replaced in list order, each only in its exact spelling; "a<br />b" gives
    // "a\nb", while "<BR>" stays.
    for (const QString& tag : {QStringLiteral("<br>"), QStringLiteral("<br/>"), QStringLiteral("<br />")}) {
        result.replace(tag, QStringLiteral("\n"));
    }
    return result;
}

std::optional<QString> markdownToHTML(const QString& text) {
    loom::LoomResult<QString> html = renderedHTML(text);
    // A failed render yields nothing rather than the error, so callers cannot tell why it failed.
    if (!html) {
        return std::nullopt;
    }
    return std::move(html).value();
}

QString plainText(const QString& text) {
    return text;
}

QString linesToHTMLList(const QString& text) {
    QString result;
    // Each piece becomes one item, so "a\n\nb" gives three items, the middle one empty.
    for (const QString& piece : platform::splitAtNewlines(text)) {
        result += QStringLiteral("<li>") + piece + QStringLiteral("</li>\n");
    }
    return result;
}

QString ZMarkdownPreview::name() const {
    return QStringLiteral("Markdown Preview");
}

void ZMarkdownPreview::run(Completion completion) {
    willRun();
    // Rendering comes before the window is touched, so a failed render leaves the preview window
    // as it was and does not bring it forward.
    const loom::LoomResult<QString> html = renderedHTML(text);
    if (!html) {
        complete(completion, std::nullopt, false);
        return;
    }
    WebBrowserWindowController& window = webBrowserWindowController();
    // The new page replaces whatever the shared window showed. Completing with no text leaves the
    // command's text unchanged.
    window.contentViewController().setHtml(*html);
    window.orderFront();
    complete(completion, std::nullopt, true);
}

QString ZStreamToMarked::name() const {
    return QStringLiteral("Stream to Marked");
}

void ZStreamToMarked::run(Completion completion) {
    willRun();
    // Nothing is done between willRun() and the failed completion.
    complete(completion, std::nullopt, false);
}

}  // namespace scrivloom
