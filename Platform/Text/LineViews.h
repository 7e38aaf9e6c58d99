#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace platform {

// Lines as views into the text they come from, for line commands that only
// reorder or select lines and so need not copy each one.

// The lines of `text`, split exactly as splitAtNewlines splits them ("a\r\nb"
// gives "a", "", "b"; "" gives one empty line). The views stay valid while
// `text` is neither changed nor destroyed.
std::vector<QStringView> lineViews(QStringView text);

// The lines joined with "\n", no break after the last line.
QString joinLineViews(const std::vector<QStringView>& lines);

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
