#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>

namespace scrivloom {

// The lines of `text` (split as lineViews splits them) sorted by the code
// units of their keys, joined with "\n": a line's key is its canonical form,
// or with `foldCase` the canonical form of its full case folding. Lines with
// equal keys keep their input order in both directions. Made for long texts:
// a line is sorted by a record of 16 bytes (where its key is and the next
// units of the key, packed so that they compare as one integer), only keys
// that differ from their lines are kept, a long text is sorted in runs on as
// many threads as there are free processors (two runs each) and the runs
// merged, and the result is written once at its final size after the keys
// are given back.
QString sortLinesByKey(QStringView text, bool foldCase, bool descending);

// The same in `runs` runs (fewer when the text has too few lines), for tests
// that hold the merged result to the sort of one run.
QString sortLinesByKeyInRuns(QStringView text, bool foldCase, bool descending, std::size_t runs);

// The same with the records of 24 bytes that texts of 128 Mi units and more
// are sorted with (for tests, which cannot afford such texts).
QString sortLinesByKeyWithWideRecords(QStringView text, bool foldCase, bool descending, std::size_t runs);

}  // namespace scrivloom
