#pragma once

#include <QString>

namespace platform {

// Text forms for comparing and searching the way the platform's plain string
// comparison does without a locale: canonically equivalent texts (a precomposed
// "é" and "e" followed by U+0301) are equal, everything else compares by
// character values.

// The canonical decomposition (NFD) of `text`. Texts are canonically
// equivalent exactly when their forms are equal, so the form serves as a sort
// or hash key. Text made only of characters below U+00C0 is returned as it is.
QString canonicalForm(const QString& text);

// The canonical form of the full Unicode case folding of `text` ("ß" folds to
// "ss", "A" to "a"), independent of locale: the key of a case-insensitive
// comparison.
QString caseFoldedCanonicalForm(const QString& text);

// True when `needle` occurs in `text` under canonical equivalence, case-
// sensitively, and the occurrence starts and ends between whole characters
// (so "e" is not found in "é"). An empty needle is never found.
bool containsCanonically(const QString& text, const QString& needle);

}  // namespace platform
