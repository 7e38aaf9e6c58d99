#pragma once

#include <QStringView>
#include <vector>

namespace scrivloom {

// A place where a long line is cut into pieces for the text view: at the
// space or tab at `at`, which the cut then stands for, or, without one,
// between the characters before and after `at`, where it stands for nothing.
struct LineCut {
    qsizetype at = 0;
    bool atWhitespace = false;

    friend bool operator==(const LineCut&, const LineCut&) = default;
};

// Where a line longer than `maxLength` UTF-16 units is cut so that no piece
// is longer than that, in order. A piece ends at the last space or tab in
// its second half that a character of its own follows (never one that a
// combining mark or joiner follows, as that would split a character);
// without one, it ends at the last character boundary (of grapheme
// clusters) that fits, so that a line without any whitespace (hex, base64,
// minified data) is cut as well. A single character longer than a piece (a
// letter under thousands of combining marks) is the one thing cut between
// its code points, never inside a surrogate pair: its display is lost
// anyway, and whole it would stall the view. A line of at most `maxLength`
// units gets no cut.
std::vector<LineCut> longLineCuts(QStringView line, qsizetype maxLength);

}  // namespace scrivloom
