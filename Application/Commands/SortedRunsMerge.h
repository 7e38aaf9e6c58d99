#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Application/Commands/LineSortRecords.h"
#include "Platform/Foundation/ConcurrentPerform.h"

namespace scrivloom::linesort {

// The lines of one part of a text, their records sorted, with the keys the
// records point to.
template <typename Offset>
struct SortedRun {
    std::vector<LineRecord<Offset>> records;
    Keys<Offset> keys;
};

// Records sampled from each run for every segment of the merge: enough that
// segments come out about equally long when runs differ in where their keys
// fall.
constexpr std::size_t kSamplesPerSegment = 16;

// Whether record `a` of a run whose keys are `aKeys` goes before record `b`:
// by the prefixes of the keys' first units when they differ (each record's
// prefix taken from depth 0), otherwise as goesBefore orders them.
template <bool Descending, typename Offset>
bool mergesBefore(const LineRecord<Offset>& a, const Keys<Offset>& aKeys, const LineRecord<Offset>& b,
                  const Keys<Offset>& bKeys) {
    if (a.prefix != b.prefix) {
        return Descending ? a.prefix > b.prefix : a.prefix < b.prefix;
    }
    return goesBefore<Descending>(a, aKeys, b, bKeys, 0);
}

// Where each run's records are cut into `segments` parts that follow each
// other in the merged order: segment j holds [cuts[j * n + r], cuts[(j + 1) *
// n + r]) of the records of run r, for n runs. Every run is cut before the
// same records, chosen from samples of all of them; the order is total
// (equal keys by where their lines start), so the cuts agree exactly. Some
// segments may be empty.
template <bool Descending, typename Offset>
std::vector<std::size_t> segmentCuts(const std::vector<SortedRun<Offset>>& runs, std::size_t segments) {
    const std::size_t count = runs.size();
    std::vector<std::size_t> cuts((segments + 1) * count, 0);
    for (std::size_t r = 0; r < count; ++r) {
        cuts[segments * count + r] = runs[r].records.size();
    }
    if (segments < 2) {
        return cuts;
    }
    struct Sample {
        const LineRecord<Offset>* record;
        const Keys<Offset>* keys;
    };
    std::vector<Sample> samples;
    for (const SortedRun<Offset>& run : runs) {
        const std::size_t step =
            std::max<std::size_t>(1, run.records.size() / (kSamplesPerSegment * segments));
        for (std::size_t i = step / 2; i < run.records.size(); i += step) {
            samples.push_back({&run.records[i], &run.keys});
        }
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        return mergesBefore<Descending>(*a.record, *a.keys, *b.record, *b.keys);
    });
    for (std::size_t j = 1; j < segments; ++j) {
        const Sample& cut = samples[j * samples.size() / segments];
        for (std::size_t r = 0; r < count; ++r) {
            const SortedRun<Offset>& run = runs[r];
            const auto at = std::lower_bound(run.records.begin(), run.records.end(), cut,
                                             [&run](const LineRecord<Offset>& record, const Sample& sample) {
                                                 return mergesBefore<Descending>(
                                                     record, run.keys, *sample.record, *sample.keys);
                                             });
            cuts[j * count + r] = std::size_t(at - run.records.begin());
        }
    }
    return cuts;
}

// Writes where the lines of the sorted runs are, in the order of their keys
// (equal keys in input order), to `out`, with room for every record. The
// merged order is cut into `segments` parts, merged on several threads.
// With more than one segment each record's prefix must be that of its key
// from depth 0.
template <bool Descending, typename Offset>
void mergeSortedRuns(const std::vector<SortedRun<Offset>>& runs, std::size_t segments,
                     LineSpan<Offset>* out) {
    const std::vector<std::size_t> cuts = segmentCuts<Descending>(runs, segments);
    const std::size_t count = runs.size();
    platform::Dispatch::concurrentPerform(segments, [&](std::size_t j) {
        struct Cursor {
            const LineRecord<Offset>* at;
            const LineRecord<Offset>* end;
            const Keys<Offset>* keys;
        };
        std::vector<Cursor> cursors;
        std::size_t written = 0;
        for (std::size_t r = 0; r < count; ++r) {
            written += cuts[j * count + r];
            const LineRecord<Offset>* const records = runs[r].records.data();
            if (cuts[j * count + r] < cuts[(j + 1) * count + r]) {
                cursors.push_back(
                    {records + cuts[j * count + r], records + cuts[(j + 1) * count + r], &runs[r].keys});
            }
        }
        LineSpan<Offset>* to = out + written;
        while (!cursors.empty()) {
            std::size_t first = 0;
            for (std::size_t c = 1; c < cursors.size(); ++c) {
                if (mergesBefore<Descending>(*cursors[c].at, *cursors[c].keys, *cursors[first].at,
                                             *cursors[first].keys)) {
                    first = c;
                }
            }
            Cursor& taken = cursors[first];
            *to++ = taken.keys->line(*taken.at);
            if (++taken.at == taken.end) {
                taken = cursors.back();
                cursors.pop_back();
            }
        }
    });
}

}  // namespace scrivloom::linesort
