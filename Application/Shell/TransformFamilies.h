#pragma once

#include <QString>

#include "Application/Commands/LineNumberCommands.h"
#include "Application/Commands/TransformCommand.h"
#include "Application/Transforms/AsciiFiltering.h"
#include "Application/Transforms/CaseConversion.h"
#include "Application/Transforms/LineSorting.h"
#include "Application/Transforms/NumbersInText.h"
#include "Application/Transforms/TextTrimming.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/DataDetector.h"

namespace scrivloom {

// The command families whose transformation takes parameters, each bound to
// one set of them: one action table row per set. Each answer is a Transform
// that runs the family's function on its text and nothing else.

// The characters of one set kept, or removed (filteringCharacters).
using CharacterSetGetter = const platform::CharacterSet& (*)();
Transform keeping(CharacterSetGetter set);
Transform removing(CharacterSetGetter set);
// filteringAscii
Transform ascii(AsciiFilter filter);
// convertingCase
Transform caseOf(LetterCase letterCase);
// keepingDetectedItems, without a phone region.
Transform detected(platform::DataType type);
// reformatJSON; nothing for a text that is not JSON.
Transform json(unsigned options);
// numberLinesWithin; nothing for a text too long to number.
Transform numbered(const char16_t* separator, LineNumberStyle style = LineNumberStyle::Decimal);
// combiningNumbers
Transform combined(NumberCombination combination);
// formattingNumberWords
Transform inWords(NumberWordStyle style);
// sortLines, sortLinesNumerically, removingDuplicateLines
Transform sorted(StringCompareOptions options, bool descending);
Transform sortedNumerically(bool descending);
Transform withoutDuplicates(DuplicateRule rule);
// trimmingWhitespacePerLine
Transform trimmedPerLine(TrimmedEnds ends);

}  // namespace scrivloom
