#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>

#include "Application/Transforms/LineSorting.h"

namespace scrivloom {

// removingDuplicateLines with the text keyed in `parts` parts on several
// threads (fewer when it has too few lines), for tests that hold it to the
// result of one part; the command picks the parts by the text's length and
// the free processors.
QString removingDuplicateLinesInParts(QStringView text, DuplicateRule rule, std::size_t parts);

}  // namespace scrivloom
