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

template <class Transform>
void completeWith(Command& command, const Command::Completion& completion, Transform transform) {
    complete(completion, transform(command.text), true);
}

}  // namespace

QString straightenQuotes(const QString& text) {
    QString result = text;
    result.replace(QChar(0x2018), QLatin1Char('\''));
    result.replace(QChar(0x2019), QLatin1Char('\''));
    result.replace(QChar(0x201C), QLatin1Char('"'));
    result.replace(QChar(0x201D), QLatin1Char('"'));
    return result;
}

QString newlinesToBreaks(const QString& text) {
    QString result;
    result.reserve(text.size());
    platform::forEachGrapheme(text, [&](QStringView character) {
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
    for (const QString& tag : {QStringLiteral("<br>"), QStringLiteral("<br/>"), QStringLiteral("<br />")}) {
        result.replace(tag, QStringLiteral("\n"));
    }
    return result;
}

QString linesToHTMLList(const QString& text) {
    QString result;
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
    const loom::LoomResult<QString> html = renderedHTML(text);
    if (!html) {
        complete(completion, std::nullopt, false);
        return;
    }
    WebBrowserWindowController& window = webBrowserWindowController();
    window.contentViewController().setHtml(*html);
    window.orderFront();
    complete(completion, std::nullopt, true);
}

QString ZConvertMarkdownToHTML::name() const {
    return QStringLiteral("Convert Markdown to HTML");
}

void ZConvertMarkdownToHTML::run(Completion completion) {
    willRun();
    loom::LoomResult<QString> html = renderedHTML(text);
    if (!html) {
        complete(completion, std::nullopt, false);
        return;
    }
    complete(completion, std::move(html).value(), true);
}

QString ZStreamToMarked::name() const {
    return QStringLiteral("Stream to Marked");
}

void ZStreamToMarked::run(Completion completion) {
    willRun();
    complete(completion, std::nullopt, false);
}

QString ZStraightenQuotes::name() const {
    return QStringLiteral("Straighten Quotes");
}

void ZStraightenQuotes::run(Completion completion) {
    willRun();
    completeWith(*this, completion, straightenQuotes);
}

QString ZNL2BR::name() const {
    return QStringLiteral("Newlines to <br>");
}

void ZNL2BR::run(Completion completion) {
    willRun();
    completeWith(*this, completion, newlinesToBreaks);
}

QString ZBR2NL::name() const {
    return QStringLiteral("<br> to Newlines");
}

void ZBR2NL::run(Completion completion) {
    willRun();
    completeWith(*this, completion, breaksToNewlines);
}

QString ZConvertIntoHTMLList::name() const {
    return QStringLiteral("Convert Lines into HTML List <li>");
}

void ZConvertIntoHTMLList::run(Completion completion) {
    willRun();
    completeWith(*this, completion, linesToHTMLList);
}

QString ZConvertToPlainText::name() const {
    return QStringLiteral("Convert to Plain Text");
}

void ZConvertToPlainText::run(Completion completion) {
    runIdentity(std::move(completion));
}

}  // namespace scrivloom
