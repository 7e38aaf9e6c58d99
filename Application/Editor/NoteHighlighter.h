#pragma once

#include <QObject>
#include <QPointer>
#include <QTextBlock>
#include <QTextCharFormat>
#include <optional>
#include <vector>

#include "Application/Editor/BlockLinks.h"

class QTextDocument;

namespace scrivloom {

// Highlights the note line by line, and only the lines that are shown or
// asked about: a line is highlighted when it first needs drawing, and again
// after an edit of it or of a line near enough to share a match with it
// (kContextLines each side). Highlighting is what the whole-text passes give:
// the body font and colour (the document's own), and the custom links, and
// — while link detection is on — the addresses the link detector finds, each
// with the link look of Styles. Main thread only.
class NoteHighlighter : public QObject {
    Q_OBJECT
public:
    // Lines each side that a match may reach over from another line.
    static constexpr int kContextLines = 2;
    // Longest stretch of text searched for one line, in UTF-16 units: a line
    // longer than this links only in its first part, so that a huge line
    // costs no more than this on each keystroke.
    static constexpr qsizetype kMaxContext = 256 * 1024;

    explicit NoteHighlighter(QTextDocument* document);

    // Everything is to be highlighted again: the rules, the link look or the
    // link detection may have changed. Takes effect at the next highlight.
    void invalidateAll();

    // Draws links in the look of the dark appearance when `dark`, else of the
    // light one; nothing (the start) follows the appearance in force. Every
    // line is highlighted again when this changes which one is drawn for, so
    // a preview in the other appearance gets links that read on its page.
    void setDarkAppearance(std::optional<bool> dark);

    // Turns the link detector on or off; invalidateAll() makes it count.
    void setDetectsLinks(bool detects) { detectsLinks_ = detects; }
    bool detectsLinks() const { return detectsLinks_; }

    // Highlights each line from `first` to `last` (both included) that is
    // not highlighted yet.
    void highlight(const QTextBlock& first, const QTextBlock& last);

    // The links of `block`, highlighting it first when it needs it.
    const std::vector<LinkSpan>& links(const QTextBlock& block);

    // How many lines were highlighted since the highlighter was made (for
    // tests and benchmarks: a keystroke must not re-highlight the note).
    long long highlightedLines() const { return highlightedLines_; }

private:
    void contentsChanged(int position, int charsRemoved, int charsAdded);
    bool isCurrent(const QTextBlock& block) const;
    void highlightBlock(QTextBlock block);
    const BlockLinker& linker();

    QPointer<QTextDocument> document_;
    int generation_ = 1;
    bool detectsLinks_ = false;
    std::optional<bool> dark_;
    bool applyingFormats_ = false;
    std::optional<BlockLinker> linker_;
    QTextCharFormat linkFormat_;
    long long highlightedLines_ = 0;
};

}  // namespace scrivloom
