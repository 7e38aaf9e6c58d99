#pragma once

#include <unicode/brkiter.h>

#include <QStringView>
#include <memory>

namespace platform {

enum class BreakKind { Character, Word, Sentence };

// A break iterator of `kind` in the current locale, already set on `text`
// (which must outlive it). Null only when ICU has no rules for the kind.
// Iterators are cloned from a per-locale prototype: making one from the rules
// costs far more than a clone, and callers make one per call.
std::unique_ptr<icu::BreakIterator> makeBreakIterator(BreakKind kind, QStringView text);

}  // namespace platform
