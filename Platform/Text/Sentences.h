#pragma once

#include <QStringView>
#include <vector>

#include "Platform/Text/TextRange.h"

namespace platform {

// Sentence units of `text` (ICU sentence breaks in the current locale), each
// range with its leading and trailing whitespace and newlines left out; units
// that are only whitespace are omitted.
std::vector<TextRange> sentenceRanges(QStringView text);

// Word units (ICU word breaks): ranges of words, numbers and other non-space runs.
std::vector<TextRange> wordRanges(QStringView text);

}  // namespace platform
