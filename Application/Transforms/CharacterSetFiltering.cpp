/*
 * Keeps or removes the characters of a set by handing the text to keepingCharacters or
 * removingCharacters.
 */
#include "Application/Transforms/CharacterSetFiltering.h"

#include "Application/Transforms/StringExtensions.h"

namespace scrivloom {

using platform::CharacterSet;

QString filteringCharacters(const QString& text, const CharacterSet& set, CharacterFilter filter) {
    return filter == CharacterFilter::Keep ? keepingCharacters(text, set) : removingCharacters(text, set);
}

}  // namespace scrivloom
