#pragma once

#include <QString>

namespace scrivloom {

// Clean-ups by character class: the characters of numbers, runs of
// whitespace, and slugs. Characters are grapheme clusters; a character is
// whitespace when its first scalar has the Unicode White_Space property
// (line breaks and carriage return plus line feed included).

// The characters made only of "0123456789-" and the current locale's decimal
// separator ("." when it has none), or only of whitespace and newlines.
// Grouping separators, other signs and exponent letters go.
QString keepingNumbers(const QString& text);

// Every run of whitespace reduced to its first character, whatever it is:
// "a \n b" gives "a b", "a\n  b" gives "a\nb".
QString removingConsecutiveWhitespace(const QString& text);

// A lowercase ASCII slug with "-" between words: non-ASCII characters and
// ASCII punctuation (hyphen-minus and low line included) are dropped, other
// ASCII symbols stay, every run of whitespace becomes one "-".
QString slugified(const QString& text);

}  // namespace scrivloom
