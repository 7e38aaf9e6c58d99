#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Application/Transforms/LineSortRecords.h"

namespace scrivloom::linesort {

// Sorting runs of at most this many lines that share a beginning compares
// their keys in full rather than by another round of prefixes.
constexpr std::ptrdiff_t kSmallRun = 24;

// Sorts the records [first, last) by their keys a prefix at a time: the
// records are ordered by the prefixes of their keys' next units, and each run
// of equal prefixes is taken again further on. A key is then read once a
// round, in order, rather than at each of the many comparisons that reach it;
// small runs are sorted by comparing their keys in full. Lines with equal
// keys keep their input order in both directions.
template <bool Descending, typename Offset>
void sortRecords(LineRecord<Offset>* first, LineRecord<Offset>* last, const Keys<Offset>& keys) {
    using Record = LineRecord<Offset>;
    struct Run {
        Record* first;
        Record* last;
        std::size_t depth;
    };
    std::vector<Run> runs{{first, last, 0}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        if (run.last - run.first <= kSmallRun) {
            std::sort(run.first, run.last, [&keys, depth = run.depth](const Record& a, const Record& b) {
                return goesBefore<Descending>(a, keys, b, keys, depth);
            });
            continue;
        }
        std::size_t whole = 0;
        bool allEqual = true;
        for (Record* record = run.first; record != run.last; ++record) {
            record->prefix =
                packedPrefix(keys.units(*record), Keys<Offset>::length(*record), run.depth, whole);
            allEqual = allEqual && record->prefix == run.first->prefix;
        }
        // Many copies of one long line share every prefix: nothing to order
        // until their keys differ or end.
        if (!allEqual) {
            std::sort(run.first, run.last, [](const Record& a, const Record& b) {
                return Descending ? a.prefix > b.prefix : a.prefix < b.prefix;
            });
        }
        for (Record* start = run.first; start != run.last;) {
            Record* end = start + 1;
            while (end != run.last && end->prefix == start->prefix) {
                ++end;
            }
            if (end - start > 1) {
                if (start->prefix == 0) {
                    // Only keys that ended have no units left: they are
                    // equal, and keep their input order.
                    std::sort(start, end, [&keys](const Record& a, const Record& b) {
                        return keys.lineStart(a) < keys.lineStart(b);
                    });
                } else {
                    // Equal prefixes hold the same whole units, at least one.
                    packedPrefix(keys.units(*start), Keys<Offset>::length(*start), run.depth, whole);
                    runs.push_back({start, end, run.depth + whole});
                }
            }
            start = end;
        }
    }
}

}  // namespace scrivloom::linesort
