#pragma once

#include <QString>

#include "Platform/Text/CharacterSet.h"

namespace scrivloom {

// Keeping or removing the characters of one of the named character sets. A
// character (grapheme cluster) is in a set only when every one of its scalars
// is, so a letter with a combining mark counts as a letter exactly when the
// mark is in the letter set too.

enum class CharacterFilter { Keep, Remove };

// The characters of `text`, in order, that are in `set` (Keep) or are not (Remove).
QString filteringCharacters(const QString& text, const platform::CharacterSet& set, CharacterFilter filter);

}  // namespace scrivloom
