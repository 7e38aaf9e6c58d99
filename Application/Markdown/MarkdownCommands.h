#pragma once

#include <QString>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// The Markdown and HTML commands that work in memory. The transformations are
// free functions so tests call them directly.

// U+2018 and U+2019 become "'", U+201C and U+201D become '"'; other quotation
// marks (low-9 quotes, primes, guillemets) stay.
QString straightenQuotes(const QString& text);
// Every character (grapheme cluster, so CR LF is one) made only of newline
// scalars becomes "<br>"; the break itself is not kept.
QString newlinesToBreaks(const QString& text);
// "<br>", "<br/>" and "<br />", in that order and case-sensitively, become line feeds.
QString breaksToNewlines(const QString& text);
// "<li>" + piece + "</li>" and a line feed for every piece between single
// newline characters, empty pieces included; no enclosing list tag.
QString linesToHTMLList(const QString& text);
// The text rendered as HTML, raw HTML kept; nothing when it cannot be rendered.
std::optional<QString> markdownToHTML(const QString& text);
// The text unchanged: the note holds plain text only, so there is no style to drop.
QString plainText(const QString& text);

// Renders the text with raw HTML kept and shows it in the preview window.
class ZMarkdownPreview : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// Streaming to the previewer is the application's own action; this command
// object only completes with failure.
class ZStreamToMarked : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
