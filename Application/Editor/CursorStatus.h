#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace scrivloom {

// A place in the note as the status line shows it: the line, as the gutter
// numbers it, and the column, both from 1.
struct TextPlace {
    qsizetype line = 1;
    qsizetype column = 1;
    bool operator==(const TextPlace&) const = default;
};

// The column of the UTF-16 offset `offset` in `line`: one more than the
// characters (grapheme clusters) before it. An offset inside a character
// counts that character as passed; one beyond the line is its end.
qsizetype columnAt(QStringView line, qsizetype offset);

// "Line: L:C" for the caret, with " → L:C" for the end of a selection.
QString cursorStatus(TextPlace start, std::optional<TextPlace> end = std::nullopt);

}  // namespace scrivloom
