#pragma once

#include <QString>
#include <QStringView>

#include "Platform/Text/CharacterSet.h"

namespace platform {

enum class TrimmedEnds { Leading, Trailing, Both };

// `text` without the runs of scalars in `set` at the chosen ends. Scalars
// outside the basic plane count as one character; a lone surrogate counts as
// itself.
QString trimmingCharacters(QStringView text, const CharacterSet& set, TrimmedEnds ends = TrimmedEnds::Both);

// The same as a view into `text`, for callers that copy it on themselves.
QStringView trimmedCharacters(QStringView text, const CharacterSet& set,
                              TrimmedEnds ends = TrimmedEnds::Both);

}  // namespace platform
