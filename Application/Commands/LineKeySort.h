#pragma once

#include <QString>
#include <QStringView>

namespace scrivloom {

// The lines of `text` (split as lineViews splits them) sorted by the code
// units of their keys, joined with "\n": a line's key is its canonical form,
// or with `foldCase` the canonical form of its full case folding. Lines with
// equal keys keep their input order in both directions. Made for long texts:
// a line is sorted by a record of 16 bytes (where its key is and the next
// units of the key, packed so that they compare as one integer), only keys
// that differ from their lines are kept, and the result is written once at
// its final size after they are given back.
QString sortLinesByKey(QStringView text, bool foldCase, bool descending);

// The same with the records of 24 bytes that texts of 128 Mi units and more
// are sorted with (for tests, which cannot afford such texts).
QString sortLinesByKeyWithWideRecords(QStringView text, bool foldCase, bool descending);

}  // namespace scrivloom
