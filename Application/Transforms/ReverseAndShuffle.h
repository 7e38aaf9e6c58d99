#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace scrivloom {

// Reversing and shuffling the lines or the characters (grapheme clusters) of a
// text. Line results are joined with "\n", without a break after the last line.

// A uniform random whole number in [0, upperBound); upperBound is at least 1.
using RandomSource = std::function<std::uint32_t(std::uint32_t upperBound)>;

// A uniform random source seeded from the system's entropy.
std::uint32_t systemRandom(std::uint32_t upperBound);

QString reversingLines(const QString& text);

// Reverses the order of the characters; a character made of several scalars
// (a letter with its marks, an emoji sequence, CR LF) keeps its scalars in order.
QString reversingCharacters(const QString& text);

// Forward Fisher–Yates: each position, from the first to the last but one, is
// swapped with a position drawn from itself to the last.
QString shufflingLines(const QString& text, const RandomSource& random = systemRandom);
QString shufflingCharacters(const QString& text, const RandomSource& random = systemRandom);

}  // namespace scrivloom
