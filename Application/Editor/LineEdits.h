#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace scrivloom {

// The small edits the note's text view makes on its own: indenting and
// outdenting one line, and Markdown-style marks around the selection. Pure
// functions: the view applies what they answer through its editing path.

// Replace `length` UTF-16 units at `location` with `text`.
struct TextEdit {
    qsizetype location = 0;
    qsizetype length = 0;
    QString text;
    bool operator==(const TextEdit&) const = default;
};

// What an indent puts at the start of the line.
enum class IndentStyle {
    Spaces,      // four spaces
    BulletItem,  // "    * "
    DashItem,    // "    - "
};

// Inserts the indent of `style` at the start of the line that holds the
// UTF-16 offset `offset` (a line ends at any newline character, as the
// statistics count them, with "\r\n" one break; an offset past the end means
// the last line).
TextEdit indentLine(QStringView text, qsizetype offset, IndentStyle style);

// Removes from the start of the line that holds `offset` the first of four,
// three, two or one spaces, "-" or "*" that the line begins with. Nothing
// when it begins with none of them.
std::optional<TextEdit> outdentLine(QStringView text, qsizetype offset);

// Wrapping a selection in a mark.
struct MarkEdit {
    TextEdit edit;
    // Where the caret goes afterwards.
    qsizetype caret = 0;
    bool operator==(const MarkEdit&) const = default;
};

// Surrounds the selection (`location`, `length`) with `marker` on both sides,
// the caret after the closing marker. An empty selection gets the marker
// twice with the caret between them ("****" with the caret after the second
// asterisk for "**").
MarkEdit wrapSelection(qsizetype location, qsizetype length, QStringView selected, QStringView marker);

// The marks of the text view's bold and italic actions.
inline constexpr char16_t kBoldMarker[] = u"**";
inline constexpr char16_t kItalicMarker[] = u"_";

}  // namespace scrivloom
