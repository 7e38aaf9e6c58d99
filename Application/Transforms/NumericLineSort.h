#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>

namespace scrivloom {

// sortLinesNumerically with the text sorted in `runs` runs on several threads
// (fewer when it has too few lines) and the runs merged, for tests that hold
// it to the sort of one run; the command picks the runs by the text's length
// and the free processors.
QString sortLinesNumericallyInRuns(QStringView text, bool descending, std::size_t runs);

}  // namespace scrivloom
