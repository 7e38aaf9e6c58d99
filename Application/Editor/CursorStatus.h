#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace scrivloom {

// The caret's place as the status line shows it: "Line: L:C", and for a
// non-empty selection " → L:C" with the place of its end. Lines and columns
// count from 1 in characters (grapheme clusters): a character made only of
// line-break scalars ("\r\n" is one) starts the next line at column 1, any
// other moves one column on. Nothing when the range does not lie within
// `text` (start or end beyond it, or a negative start or length).
std::optional<QString> cursorStatus(QStringView text, qsizetype start, qsizetype length);

}  // namespace scrivloom
