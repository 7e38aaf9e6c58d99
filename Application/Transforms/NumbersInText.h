#pragma once

#include <QString>
#include <functional>

namespace scrivloom {

// Finding the numbers in a free text and computing with them or rewriting
// them in the current locale's forms. Two ways of finding numbers are used:
// the number scan of NumberScanner.h (add, subtract, currency), and the word
// walk, which cuts the text into words at white space and newlines and
// rewrites each whole word that reads as a number, leaving all white space as
// it was (scientific, ordinal, spell-out, leading zeros).

enum class NumberCombination { Sum, Difference };

// Sum: every scanned number added to 0. Difference: the first scanned number
// minus every later one (0 without numbers). Written by shortestDoubleText:
// "1-2" sums to "3.0", "10 3 2" gives the difference "5.0".
QString combiningNumbers(const QString& text, NumberCombination combination);

// Every scanned number replaced by its currency form; everything passed over
// by the scan stays in place.
QString formattingNumbersAsCurrency(const QString& text);

// The word walk with a conversion of each word (the last one included).
QString replacingWords(const QString& text, const std::function<QString(const QString& word)>& convert);

enum class NumberWordStyle {
    // Words that read as numbers (plain or in the locale's currency form).
    Scientific,
    SpellOut,
    // Words that read as whole numbers only; "2.5" stays.
    Ordinal,
};

// Every number word in `style`; other words stay. Whole numbers are formatted
// from their exact 64-bit value; a whole number that no 64-bit integer holds
// and no double holds exactly (beyond 2^53) stays as it is written rather
// than come out as a nearby number. The commands of these styles work on a
// global queue and complete on the main queue.
QString formattingNumberWords(const QString& text, NumberWordStyle style);

// Every number word with at least `count` integer digits, without group
// separators: whole numbers lose any fraction digits ("7" → "007"), other
// numbers keep theirs. Whole numbers beyond 2^53 keep their exact digits or,
// beyond the 64-bit range, stay as they are written.
QString addingLeadingZeros(const QString& text, int count);

}  // namespace scrivloom
