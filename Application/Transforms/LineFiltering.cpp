#include "Application/Transforms/LineFiltering.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {
namespace {

// The lines of `part` (whole lines) that `keep` accepts, handed to `take` in
// order, each line looked at.
template <typename Keep>
auto linesWhere(const Keep& keep) {
    return [&keep](QStringView part, const auto& take) {
        platform::forEachLine(part, [&](QStringView line) {
            if (keep(line)) {
                take(line);
            }
        });
    };
}

// The lines of `part` (whole lines) in which `matcher` finds its needle when
// `finding`, else those in which it does not, handed to `take` in order. Only
// the lines that hold a place where it may be found are searched; the lines
// before such a line are passed over, or, when not finding, handed on
// unsearched.
template <typename Take>
void forEachLineWhere(QStringView part, const platform::CanonicalMatcher& matcher, bool finding,
                      const Take& take) {
    // The start of a line.
    qsizetype at = 0;
    for (;;) {
        const qsizetype possible = matcher.nextPossibleIn(part, at);
        if (possible < 0) {
            if (!finding) {
                platform::forEachLine(part.sliced(at), take);
            }
            return;
        }
        const qsizetype start = platform::previousLineBreak(part, possible) + 1;
        if (!finding && start > at) {
            platform::forEachLine(part.sliced(at, start - 1 - at), take);
        }
        const qsizetype end = platform::nextLineBreak(part, possible);
        const QStringView line = part.sliced(start, end - start);
        if (matcher.isFoundIn(line) == finding) {
            take(line);
        }
        if (end == part.size()) {
            return;
        }
        at = end + 1;
    }
}

// The lines of `text` that `keptLines` hands on from each part of it, each
// followed by "\n" (the last one too). A long text is filtered in parts on
// several threads: each part's kept lines are noted as spans (of `Offset`,
// half the size of views for any text under 4 Gi units), lines kept one
// after another as one span with their breaks inside, and once the lengths
// tell where each part's lines go in a result made at its exact length, each
// part copies its own. The threads share the first writing of the result's
// fresh memory, most of the cost, and no page of the result is touched that
// the result does not keep.
template <typename Offset, typename KeptLines>
QString keptLinesEachEnded(const QString& text, const KeptLines& keptLines) {
    const qsizetype size = text.size();
    const std::vector<QStringView> textParts = platform::lineParts(text, platform::partsForText(size));
    const std::size_t parts = textParts.size();
    std::vector<std::vector<std::pair<Offset, Offset>>> kept(parts);
    // Where each part's lines start in the result, once summed up.
    std::vector<qsizetype> starts(parts + 1, 0);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        // Summed here and stored once, as the spans are gathered apart.
        qsizetype length = 0;
        platform::Dispatch::fillApart(kept[i], [&](std::vector<std::pair<Offset, Offset>>& spans) {
            keptLines(textParts[i], [&](QStringView line) {
                const auto start = Offset(line.data() - text.constData());
                if (!spans.empty() && spans.back().first + spans.back().second + 1 == start &&
                    text[start - 1] == u'\n') {
                    spans.back().second += Offset(line.size() + 1);
                } else {
                    spans.emplace_back(start, Offset(line.size()));
                }
                length += line.size() + 1;
            });
        });
        starts[i + 1] = length;
    });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QString result = platform::uninitializedText(starts[parts]);
    QChar* const out = result.data();
    const QChar* const source = text.constData();
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) {
        QChar* at = out + starts[i];
        for (const auto& [start, length] : kept[i]) {
            at = std::copy_n(source + start, length, at);
            *at++ = u'\n';
        }
    });
    return result;
}

template <typename KeptLines>
QString keptLinesEachEnded(const QString& text, const KeptLines& keptLines) {
    return text.size() <= qsizetype(std::numeric_limits<std::uint32_t>::max())
               ? keptLinesEachEnded<std::uint32_t>(text, keptLines)
               : keptLinesEachEnded<qsizetype>(text, keptLines);
}

}  // namespace

QString filteringLinesContaining(const QString& text, const QString& searchText, LineFilter filter) {
    const bool keepMatches = filter == LineFilter::Keep;
    const platform::CanonicalMatcher matcher(searchText);
    QString result = keptLinesEachEnded(text, [&](QStringView part, const auto& take) {
        forEachLineWhere(part, matcher, keepMatches, take);
    });
    if (!result.isEmpty()) {
        result.chop(1);  // no break after the last line
    }
    return result;
}

QString removingBlankLines(const QString& text) {
    const platform::CharacterSet& blanks = platform::CharacterSet::whitespaces();
    // The last line gains a break it did not have.
    const auto unblank = [&](QStringView line) { return !blanks.containsAll(line); };
    return keptLinesEachEnded(text, linesWhere(unblank));
}

}  // namespace scrivloom
