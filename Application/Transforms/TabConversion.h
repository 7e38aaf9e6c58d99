#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>

namespace scrivloom {

// Conversion between tabs and spaces with tab stops every four columns, as the
// classic expand and unexpand tools do it with "-t4", but counting columns in
// characters (extended grapheme clusters) rather than bytes, so a line with
// non-ASCII text before a tab stays aligned; a wide East-Asian character is
// one column too. Lines end at "\n" alone: a carriage return is a column, and a
// backspace steps one column back (never before the first).

// Columns from one tab stop to the next.
inline constexpr qsizetype kTabWidth = 4;

// Each tab becomes the spaces up to the next stop; every other character is
// kept.
QString expandingTabs(QStringView text);
// The same worked on in at most `parts` parts of whole lines at once (a long
// text is, on several processors).
QString expandingTabs(QStringView text, std::size_t parts);
// The same, or nothing for a text with an unpaired surrogate (which could not
// be handed to a program as UTF-8), found out in the one reading of the text.
std::optional<QString> expandingTabsIfWellFormed(QStringView text);

// Blanks that reach a stop become tabs. Spaces wait until it is known whether
// they reach a stop: a run of blanks that reaches one, or a tab, becomes one tab
// and swallows the waiting spaces. A single space that reached a stop right
// after a non-blank stays a space when nothing but that space ends there, and
// becomes a tab of its own when more blanks follow it.
QString tabbingSpaces(QStringView text);
QString tabbingSpaces(QStringView text, std::size_t parts);
std::optional<QString> tabbingSpacesIfWellFormed(QStringView text);

}  // namespace scrivloom
