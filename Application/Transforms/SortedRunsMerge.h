#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Application/Transforms/LineSortRecords.h"
#include "Application/Transforms/LoserTree.h"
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
        return goesBefore<Descending>(*a.record, *a.keys, *b.record, *b.keys, 0);
    });
    for (std::size_t j = 1; j < segments; ++j) {
        const Sample& cut = samples[j * samples.size() / segments];
        for (std::size_t r = 0; r < count; ++r) {
            const SortedRun<Offset>& run = runs[r];
            const auto at = std::lower_bound(run.records.begin(), run.records.end(), cut,
                                             [&run](const LineRecord<Offset>& record, const Sample& sample) {
                                                 return goesBefore<Descending>(
                                                     record, run.keys, *sample.record, *sample.keys, 0);
                                             });
            cuts[j * count + r] = std::size_t(at - run.records.begin());
        }
    }
    return cuts;
}

// The records of one run that a segment of the merge takes, and the key of
// the next one packed into two prefixes of the units that follow each other:
// most lines are ordered by those alone, without reading their keys again.
template <typename Offset>
class MergeCursor {
public:
    MergeCursor(const LineRecord<Offset>* first, const LineRecord<Offset>* last, const Keys<Offset>& keys)
        : at_(first), end_(last), keys_(&keys) {
        pack();
    }

    bool finished() const { return at_ == end_; }

    // Where the next line is in the text; moves on to the one after it.
    LineSpan<Offset> take() {
        const LineSpan<Offset> line = keys_->line(*at_++);
        pack();
        return line;
    }

    template <bool Descending>
    bool goesBefore(const MergeCursor& other) const {
        if (first_ != other.first_) {
            return Descending ? first_ > other.first_ : first_ < other.first_;
        }
        if (second_ != other.second_) {
            return Descending ? second_ > other.second_ : second_ < other.second_;
        }
        // Equal prefixes hold the same units: both keys agree up to depth_.
        return linesort::goesBefore<Descending>(*at_, *keys_, *other.at_, *other.keys_, depth_);
    }

private:
    void pack() {
        if (at_ == end_) {
            return;
        }
        const char16_t* const units = keys_->units(*at_);
        const std::size_t length = Keys<Offset>::length(*at_);
        std::size_t whole = 0;
        first_ = packedPrefix(units, length, 0, whole);
        depth_ = whole;
        second_ = packedPrefix(units, length, depth_, whole);
        depth_ += whole;
    }

    const LineRecord<Offset>* at_;
    const LineRecord<Offset>* end_;
    const Keys<Offset>* keys_;
    std::uint64_t first_ = 0;
    std::uint64_t second_ = 0;
    std::size_t depth_ = 0;
};

// Writes where the lines of the sorted runs are, in the order of their keys
// (equal keys in input order), to `out`, with room for every record. The
// merged order is cut into `segments` parts, merged on several threads, each
// by a tree of matches between the runs' next records.
template <bool Descending, typename Offset>
void mergeSortedRuns(const std::vector<SortedRun<Offset>>& runs, std::size_t segments,
                     LineSpan<Offset>* out) {
    const std::size_t count = runs.size();
    if (count == 1) {
        // Nothing to merge: the lines are where the one run's records say.
        std::transform(
            runs[0].records.begin(), runs[0].records.end(), out,
            [&keys = runs[0].keys](const LineRecord<Offset>& record) { return keys.line(record); });
        return;
    }
    const std::vector<std::size_t> cuts = segmentCuts<Descending>(runs, segments);
    platform::Dispatch::concurrentPerform(segments, [&](std::size_t j) {
        std::vector<MergeCursor<Offset>> cursors;
        std::size_t written = 0;
        for (std::size_t r = 0; r < count; ++r) {
            written += cuts[j * count + r];
            const LineRecord<Offset>* const records = runs[r].records.data();
            if (cuts[j * count + r] < cuts[(j + 1) * count + r]) {
                cursors.emplace_back(records + cuts[j * count + r], records + cuts[(j + 1) * count + r],
                                     runs[r].keys);
            }
        }
        LineSpan<Offset>* to = out + written;
        LoserTree tree(
            cursors.size(),
            [&cursors](std::size_t a, std::size_t b) {
                return cursors[a].template goesBefore<Descending>(cursors[b]);
            },
            [&cursors](std::size_t c) { return cursors[c].finished(); });
        for (std::size_t c = tree.winner(); c < cursors.size() && !cursors[c].finished(); c = tree.winner()) {
            *to++ = cursors[c].take();
            tree.replay();
        }
    });
}

}  // namespace scrivloom::linesort
