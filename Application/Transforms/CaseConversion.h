#pragma once

#include <QString>

namespace scrivloom {

// Changing the case of the whole text.

enum class LetterCase { Lower, Upper };

// Full Unicode lowercase or uppercase mapping, the same in every locale
// ("ß" becomes "SS").
QString convertingCase(const QString& text, LetterCase letterCase);

// The first letter of every word uppercase and all other letters lowercase,
// in the current locale: "hELLO wORLD" gives "Hello World".
QString titleCased(const QString& text);

// Every letter lowercase except the first letter of each sentence, which is
// uppercased; whitespace and line breaks between sentences stay as they are.
QString capitalizingSentences(const QString& text);

}  // namespace scrivloom
