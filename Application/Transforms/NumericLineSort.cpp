#include "Application/Transforms/NumericLineSort.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Transforms/LineSorting.h"
#include "Application/Transforms/LoserTree.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/LineViews.h"

namespace scrivloom {
namespace {

// A line with the group it falls into (a number, a NaN, anything else, in
// the order the direction takes them) and its value within the group.
struct NumberedLine {
    int group = 0;
    float value = 0;
    QStringView line;
};

// The total order behind both directions: ascending takes the groups in
// that order, descending in the reverse order with values falling; -0
// equals 0.
bool goesBefore(const NumberedLine& x, const NumberedLine& y, bool descending) {
    if (x.group != y.group) {
        return x.group < y.group;
    }
    return descending ? x.value > y.value : x.value < y.value;
}

// A long text is sorted in runs of at least this many units, one a thread.
constexpr std::size_t kRunUnits = std::size_t(1) << 18;

}  // namespace

QString sortLinesNumerically(const QString& text, bool descending) {
    return sortLinesNumericallyInRuns(
        text, descending, platform::Dispatch::idleConcurrentParts(std::size_t(text.size()), kRunUnits));
}

QString sortLinesNumericallyInRuns(QStringView text, bool descending, std::size_t runCount) {
    // Each part of the text is read and sorted stably on a thread of its
    // own; the runs are then merged, lines of equal value taken from the
    // earlier run first, so lines of one group with equal values keep their
    // input order.
    const std::vector<QStringView> parts = platform::lineParts(text, runCount);
    std::vector<std::vector<NumberedLine>> runs = platform::listsForLinesOf<NumberedLine>(parts);
    platform::Dispatch::concurrentPerform(parts.size(), [&](std::size_t i) {
        platform::Dispatch::fillApart(runs[i], [&](std::vector<NumberedLine>& lines) {
            platform::forEachLine(parts[i], [&](QStringView line) {
                const std::optional<float> value = lineNumericValue(line);
                const int group = !value ? 2 : (std::isnan(*value) ? 1 : 0);
                lines.push_back({descending ? 2 - group : group, group == 0 ? *value : 0.0f, line});
            });
            std::stable_sort(lines.begin(), lines.end(),
                             [descending](const NumberedLine& x, const NumberedLine& y) {
                                 return goesBefore(x, y, descending);
                             });
        });
    });
    std::size_t count = 0;
    for (const std::vector<NumberedLine>& run : runs) {
        count += run.size();
    }
    struct Span {
        const QChar* start;
        qsizetype size;
    };
    const auto order = std::make_unique_for_overwrite<Span[]>(count);
    std::vector<std::size_t> next(runs.size(), 0);
    const auto head = [&](std::size_t r) -> const NumberedLine& { return runs[r][next[r]]; };
    linesort::LoserTree tree(
        runs.size(),
        [&](std::size_t a, std::size_t b) {
            return goesBefore(head(a), head(b), descending) ||
                   (!goesBefore(head(b), head(a), descending) && a < b);
        },
        [&](std::size_t r) { return next[r] == runs[r].size(); });
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = tree.winner();
        order[i] = {head(r).line.data(), head(r).line.size()};
        ++next[r];
        tree.replay();
    }
    runs = std::vector<std::vector<NumberedLine>>();
    return platform::joinLineViews(
        count, [&order](std::size_t i) { return QStringView(order[i].start, order[i].size); });
}

}  // namespace scrivloom
