#pragma once

#include <QString>

namespace scrivloom {

// Dropping lines: those that contain a search text, or those that are blank.

enum class LineFilter { Keep, Remove };

// Keeps (or removes) the lines that contain `searchText`, case-sensitively and
// under canonical equivalence, and joins what is left with "\n" without a
// break after the last line. An empty search text is found in no line.
QString filteringLinesContaining(const QString& text, const QString& searchText, LineFilter filter);

// Drops every line that is empty or holds only blanks; every kept line is
// followed by "\n", the last one too.
QString removingBlankLines(const QString& text);

}  // namespace scrivloom
