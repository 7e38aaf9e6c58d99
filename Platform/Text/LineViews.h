#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <numeric>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Foundation/HugePages.h"
#include "Platform/Text/UninitializedText.h"

namespace platform {

// Lines as views into the text they come from, for line commands that only
// reorder or select lines and so need not copy each one.

// The lines of `text`, split exactly as splitAtNewlines splits them ("a\r\nb"
// gives "a", "", "b"; "" gives one empty line). The views stay valid while
// `text` is neither changed nor destroyed.
std::vector<QStringView> lineViews(QStringView text);

// The lines joined with "\n", no break after the last line.
QString joinLineViews(const std::vector<QStringView>& lines);

// Lists of lines at least this long are joined in parts on several threads.
constexpr std::size_t kJoinedLinesPerPart = std::size_t(1) << 14;

// The `count` lines that lineAt(i) answers for i in [0, count), joined with
// "\n", no break after the last line. A long list is joined in parts on
// several threads, each of which measures and then writes its own place of a
// result made at its exact length: most of the cost is the first writing of
// the result's fresh memory, which the threads then share. `lineAt` is called
// twice for each line, from any of the threads.
template <typename LineAt>
QString joinLineViews(std::size_t count, const LineAt& lineAt) {
    if (count == 0) {
        return QString();
    }
    const std::size_t parts = Dispatch::concurrentParts(count, kJoinedLinesPerPart);
    const auto first = [count, parts](std::size_t part) {
        return count / parts * part + std::min(part, count % parts);
    };
    // Each line and the break after it; the last line has none.
    std::vector<qsizetype> starts(parts + 1, 0);
    Dispatch::concurrentPerform(parts, [&](std::size_t part) {
        qsizetype size = 0;
        for (std::size_t i = first(part); i < first(part + 1); ++i) {
            size += lineAt(i).size() + 1;
        }
        starts[part + 1] = size;
    });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QString joined = uninitializedText(starts[parts] - 1);
    QChar* const out = joined.data();
    Dispatch::concurrentPerform(parts, [&](std::size_t part) {
        QChar* to = out + starts[part];
        for (std::size_t i = first(part); i < first(part + 1); ++i) {
            const QStringView line = lineAt(i);
            to = std::copy(line.begin(), line.end(), to);
            if (i + 1 < count) {
                *to++ = u'\n';
            }
        }
    });
    return joined;
}

// The offset of the first newline unit (see isNewlineScalar) at or after
// `from`, or the text's size when there is none. Every newline scalar is one
// unit, so the offsets are exactly where lineViews splits.
qsizetype nextLineBreak(QStringView text, qsizetype from);

// The offset of the last newline unit before `end`, or -1 when there is none.
qsizetype previousLineBreak(QStringView text, qsizetype end);

// Up to `parts` - 1 offsets of line breaks that cut `text` into parts of
// about equal length, each the first break from an even share on, in
// increasing order: work on the lines of a long text in parts (on several
// threads) then never sees a line cut in two. Fewer where the text runs out
// of breaks.
std::vector<qsizetype> partingLineBreaks(QStringView text, std::size_t parts);

// The parts that partingLineBreaks(text, parts) cuts `text` into, in order,
// each without the break that ends it: for work on the lines of a long text
// a part a thread.
std::vector<QStringView> lineParts(QStringView text, std::size_t parts);

// Room in `list` for about as many elements as `part` has lines, at a
// guess of 40 units a line. Lists that pool threads fill with the lines of
// their parts are reserved on the calling thread: memory a pool thread
// allocates stays with that thread's heap once given back, and a command's
// result would then be made beside it.
template <typename Vector>
void reserveForLinesOf(Vector& list, QStringView part) {
    reserveOnHugePages(list, std::size_t(part.size() / 40 + 1));
}

// One list for each of `parts`, each with room for that part's lines, as
// reserveForLinesOf gives it.
template <typename Element>
std::vector<std::vector<Element>> listsForLinesOf(const std::vector<QStringView>& parts) {
    std::vector<std::vector<Element>> lists(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        reserveForLinesOf(lists[i], parts[i]);
    }
    return lists;
}

// Calls `visit(line)` for each line of `text`, split as lineViews splits it,
// first to last, without building the list: commands that look at each line
// once read the text in one pass while each line is still in the cache.
template <typename Visit>
void forEachLine(QStringView text, Visit&& visit) {
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = nextLineBreak(text, start);
        visit(text.sliced(start, end - start));
        if (end == text.size()) {
            return;
        }
        start = end + 1;
    }
}

}  // namespace platform
