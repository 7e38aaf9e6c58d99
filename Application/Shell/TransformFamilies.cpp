/*
 * Each factory copies its parameters into a lambda and returns it as a Transform, so an action
 * table row holds a ready function for one parameter set. The lambda only passes the text and the
 * captured values on to the family's function; no work is done until the transform runs on a text.
 */
#include "Application/Shell/TransformFamilies.h"

#include "Application/Transforms/CharacterSetFiltering.h"
#include "Application/Transforms/ItemExtraction.h"
#include "Application/Transforms/JSONFormatting.h"

namespace scrivloom {

// The getter is called each time the transform runs, not when it is made, so the set is read at
// use.
Transform keeping(CharacterSetGetter set) {
    return [set](const QString& text) { return filteringCharacters(text, set(), CharacterFilter::Keep); };
}

Transform removing(CharacterSetGetter set) {
    return [set](const QString& text) { return filteringCharacters(text, set(), CharacterFilter::Remove); };
}

Transform ascii(AsciiFilter filter) {
    return [filter](const QString& text) { return filteringAscii(text, filter); };
}

Transform caseOf(LetterCase letterCase) {
    return [letterCase](const QString& text) { return convertingCase(text, letterCase); };
}

Transform detected(platform::DataType type) {
    return [type](const QString& text) { return keepingDetectedItems(text, type); };
}

Transform json(unsigned options) {
    return [options](const QString& text) { return reformatJSON(text, options); };
}

// The UTF-16 separator is copied into a QString when the transform is made, so the caller's
// pointer only has to stay valid until this call returns.
Transform numbered(const char16_t* separator, LineNumberStyle style) {
    return [separator = QString::fromUtf16(separator), style](const QString& text) {
        return numberLinesWithin(text, separator, style);
    };
}

Transform combined(NumberCombination combination) {
    return [combination](const QString& text) { return combiningNumbers(text, combination); };
}

Transform inWords(NumberWordStyle style) {
    return [style](const QString& text) { return formattingNumberWords(text, style); };
}

// The same options and direction are passed on each run; the transform keeps no state between
// texts.
Transform sorted(StringCompareOptions options, bool descending) {
    return [options, descending](const QString& text) { return sortLines(text, options, descending); };
}

Transform sortedNumerically(bool descending) {
    return [descending](const QString& text) { return sortLinesNumerically(text, descending); };
}

Transform withoutDuplicates(DuplicateRule rule) {
    return [rule](const QString& text) { return removingDuplicateLines(text, rule); };
}

Transform trimmedPerLine(TrimmedEnds ends) {
    return [ends](const QString& text) { return trimmingWhitespacePerLine(text, ends); };
}

}  // namespace scrivloom
