#pragma once

#include <QString>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Commands that change where lines break. The three wraps ask for a width
// (kept between runs, see Constants); Word Wrap and the comment-aware wrap
// compute on a global queue and complete on the main queue.

// Word-wraps every line at the width stored in settings::codeCommentWrapLength()
// and repeats a leading comment marker ("//" or "#" runs, or "REM ") on every
// continuation line. Every input line ends with "\n" in the result. A marker
// that leaves no room at that width is not repeated: such a line is wrapped
// like a line without a marker.
QString wrapRespectingCodeComments(const QString& text);

// Joins the lines with a space, except after a line that already ends with a
// blank and after the last line; an empty line becomes a single space.
QString unwrappingLines(const QString& text);

// Like unwrappingLines, but a run of n blank lines (empty or only whitespace)
// becomes n + 1 line breaks, so paragraphs stay apart.
QString unwrappingLinesKeepingBlankLines(const QString& text);

class ZWordWrap : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZCharacterWrap : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

class ZWordWrapRespectingCodeComments : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
