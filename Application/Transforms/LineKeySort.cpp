#include "Application/Transforms/LineKeySort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Application/Transforms/LineSortRecords.h"
#include "Application/Transforms/PrefixRoundSort.h"
#include "Application/Transforms/SortedRunsMerge.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/LineViews.h"

namespace scrivloom {
namespace {

using linesort::LineSpan;
using linesort::SortedRun;

// A long text is sorted in runs of at least this many units.
constexpr std::size_t kRunUnits = std::size_t(1) << 18;

// Runs for each free processor: with two each, a thread that the machine
// holds up leaves part of its share to the others (measured quicker on a
// busy machine), for one more round of matches in the merge.
constexpr std::size_t kRunsPerProcessor = 2;

// Sorts the lines of each part of the text that ends at a break as a run of
// its own, the runs on several threads, then merges the runs (on several
// threads too) into where each line goes, and writes the result in parts.
// Keys and records are given back before the result, as long as the text,
// is made.
template <bool Descending, typename Offset>
QString sortLinesBy(QStringView text, bool foldCase, std::size_t runCount) {
    const std::vector<QStringView> parts = platform::lineParts(text, runCount);
    std::vector<SortedRun<Offset>> runs;
    runs.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        runs.push_back({{}, linesort::Keys<Offset>(text, foldCase)});
        platform::reserveForLinesOf(runs.back().records, parts[i]);
    }
    platform::Dispatch::concurrentPerform(runs.size(), [&](std::size_t i) {
        platform::Dispatch::fillApart(runs[i], [&](SortedRun<Offset>& run) {
            platform::forEachLine(parts[i],
                                  [&run](QStringView line) { run.records.push_back(run.keys.add(line)); });
            linesort::sortRecords<Descending>(run.records.data(), run.records.data() + run.records.size(),
                                              run.keys);
        });
    });
    std::size_t count = 0;
    for (const SortedRun<Offset>& run : runs) {
        count += run.records.size();
    }
    const auto order = std::make_unique_for_overwrite<LineSpan<Offset>[]>(count);
    linesort::mergeSortedRuns<Descending>(runs, runs.size(), order.get());
    runs = {};
    return platform::joinLineViews(
        count, [&text, &order](std::size_t i) { return text.sliced(order[i].start, order[i].size); });
}

template <typename Offset>
QString sortLinesBy(QStringView text, bool foldCase, bool descending, std::size_t runCount) {
    return descending ? sortLinesBy<true, Offset>(text, foldCase, runCount)
                      : sortLinesBy<false, Offset>(text, foldCase, runCount);
}

// The store holds a key and two offsets for some lines; keys are at most a
// few times their lines, so this bound keeps all of it within 31 bits.
constexpr qsizetype kLongestFor32Bits = qsizetype(1) << 27;

}  // namespace

QString sortLinesByKey(QStringView text, bool foldCase, bool descending) {
    const auto size = std::size_t(text.size());
    const std::size_t processors = platform::Dispatch::idleConcurrentParts(size, kRunUnits);
    return sortLinesByKeyInRuns(
        text, foldCase, descending,
        processors > 1 ? std::min(kRunsPerProcessor * processors, size / kRunUnits) : std::size_t(1));
}

QString sortLinesByKeyInRuns(QStringView text, bool foldCase, bool descending, std::size_t runs) {
    return text.size() < kLongestFor32Bits ? sortLinesBy<std::uint32_t>(text, foldCase, descending, runs)
                                           : sortLinesBy<std::uint64_t>(text, foldCase, descending, runs);
}

QString sortLinesByKeyWithWideRecords(QStringView text, bool foldCase, bool descending, std::size_t runs) {
    return sortLinesBy<std::uint64_t>(text, foldCase, descending, runs);
}

}  // namespace scrivloom
