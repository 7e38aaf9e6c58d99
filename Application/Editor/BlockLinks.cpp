/*
 * Compiles the custom link rules once. For each line it searches the line with its neighbours,
 * clips every match to the line's own offsets, then appends the link detector's finds. linkAt
 * reads that list from the back, so among overlapping spans the latest one wins.
 */
#include "Application/Editor/BlockLinks.h"

#include <algorithm>

#include "Application/Editor/Highlighting.h"
#include "Platform/Text/DataDetector.h"

namespace scrivloom {
namespace {

// The part of [start, start + length) that falls within the line, moved to
// the line's own offsets; nothing when they do not meet.
std::optional<LinkSpan> clipped(qsizetype start, qsizetype length, qsizetype lineStart, qsizetype lineLength,
                                QString url) {
    // Example: a match at 5 of length 10 and a line at 8 of length 12 meet over [8, 15), which is
    // returned as start 0, length 7.
    const qsizetype from = std::max(start, lineStart);
    const qsizetype to = std::min(start + length, lineStart + lineLength);
    if (to <= from) {
        return std::nullopt;
    }
    return LinkSpan{from - lineStart, to - from, std::move(url)};
}

}  // namespace

BlockLinker::BlockLinker(const std::vector<CustomLinks::Linker>& rules, std::int32_t stepLimit)
    : rules_(rules) {
    for (const CustomLinks::Linker& rule : rules) {
        auto expression = platform::RegularExpression::make(rule.patternToHighlight,
                                                            platform::RegularExpression::CaseInsensitive);
        // A pattern that does not compile is skipped, so compiled_ may hold fewer rules than
        // rules_, which keeps every rule for the comparison rules() serves.
        if (!expression) {
            continue;
        }
        expression->setMatchStepLimit(stepLimit);
        compiled_.push_back({std::move(*expression), rule.URLTemplate});
    }
}

std::vector<LinkSpan> BlockLinker::links(QStringView context, qsizetype lineStart, qsizetype lineLength,
                                         bool detectLinks) const {
    std::vector<LinkSpan> spans;
    const qsizetype lineEnd = lineStart + lineLength;
    for (const Rule& rule : compiled_) {
        rule.expression.enumerateMatches(context, [&](const platform::RegexMatch& match) {
            const platform::TextRange range = match.range();
            // A match that starts at or past the line's end cannot meet the line; the callback
            // answers false for it and true for every other match.
            if (range.location >= lineEnd) {
                return false;
            }
            // An empty match makes no link.
            if (range.length > 0) {
                if (auto span = clipped(range.location, range.length, lineStart, lineLength,
                                        customLinkURL(context, rule.urlTemplate, match))) {
                    spans.push_back(std::move(*span));
                }
            }
            return true;
        });
    }
    if (detectLinks) {
        for (platform::DataMatch& match : platform::detectLinks(context)) {
            if (auto span = clipped(match.range.location, match.range.length, lineStart, lineLength,
                                    std::move(match.url))) {
                spans.push_back(std::move(*span));
            }
        }
    }
    return spans;
}

const LinkSpan* linkAt(const std::vector<LinkSpan>& links, qsizetype offset) {
    // Searched backwards, so of overlapping spans the one added last is found first.
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        if (offset >= link->start && offset < link->start + link->length) {
            return &*link;
        }
    }
    return nullptr;
}

}  // namespace scrivloom
