#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <string>

#include "Platform/Text/DataDetector.h"

namespace scrivloom {

// Pulling structured items out of free text (found by platform::DataDetector,
// see its header for the forms) and listing them one per line, in text order,
// as they stand in the text: duplicates are kept and nothing is trimmed or
// reformatted. A text without items gives the empty text. The commands search
// on a global queue (a large text takes seconds) and complete on the main queue.

// The items of one kind. `phoneRegion` as for platform::DataDetector.
QString keepingDetectedItems(const QString& text, platform::DataType type,
                             const std::string& phoneRegion = {});

// The matches of the classic RFC 5322-style address pattern, compared without
// regard to case so "John@Example.com" is found whole. Nothing when the
// pattern cannot be compiled or the search of a line is cut short by the
// regular expression's step limit (a line of many thousand address characters
// around an "@"), rather than a list that silently misses addresses.
std::optional<QString> keepingEmailAddresses(const QString& text);

// How keepingEmailAddresses searches a line that holds an "@". Only an
// escape (a backslash) lets a space or a tab into an address, even a quoted
// one, so in a line without a backslash only the words (cut at spaces and
// tabs) that hold an "@" are searched, which finds the same matches in far
// fewer places; other lines are searched whole. Whole searches every line
// whole.
enum class EmailLineSearch { InWords, Whole };
std::optional<QString> keepingEmailAddresses(const QString& text, EmailLineSearch search);

// The detected links that read as URLs, as written (a scheme-less one stays
// without a scheme). The list is never printed: URLs can carry tokens, and a
// desktop session keeps standard output in its journal.
QString keepingURLs(const QString& text);
// The same searched in at most `parts` parts at once (a long text is, on
// several processors).
QString keepingURLs(const QString& text, std::size_t parts);

// Every detected link wrapped in place as "[](" + link + ")". Each detected
// range is wrapped once, where it was found, so a link that begins with
// another one cannot be broken by wrapping the shorter one inside it, and a
// link that occurs three times is wrapped three times.
QString convertingURLsToMarkdownLinks(const QString& text);

}  // namespace scrivloom
