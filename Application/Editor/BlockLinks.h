#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "Application/Editor/CustomLinks.h"
#include "Platform/Text/RegularExpression.h"

namespace scrivloom {

// The links of one line of the note, found in that line and the lines around
// it so that a match running over line breaks still links the part in this
// line. The editor highlights line by line as lines come into view and after
// an edit, rather than the whole note after every change.

// One link over part of a line.
struct LinkSpan {
    // Start and length in UTF-16 units, within the line.
    qsizetype start = 0;
    qsizetype length = 0;
    QString url;
    bool operator==(const LinkSpan&) const = default;
};

// The custom link rules compiled once for many lines. Each search may take at
// most `stepLimit` match-engine steps (RegularExpression): a pattern that
// backtracks catastrophically gives up within that budget on each line
// instead of holding up typing; it then links nothing further in that line.
class BlockLinker {
public:
    // Enough for any ordinary pattern over a few lines, and little enough that
    // a line with a runaway pattern costs about a millisecond.
    static constexpr std::int32_t kDefaultStepLimit = 10;

    explicit BlockLinker(const std::vector<CustomLinks::Linker>& rules,
                         std::int32_t stepLimit = kDefaultStepLimit);

    // The rules it was made from, to see whether it is still current.
    const std::vector<CustomLinks::Linker>& rules() const { return rules_; }

    // The links over the line that takes `lineLength` units from `lineStart`
    // in `context` (the line with its neighbours, joined by line breaks): the
    // matches of every rule that meet the line, clipped to it, in rule order,
    // then — with `detectLinks` — every address the link detector finds.
    // Where two overlap the later one wins, as in the whole-text passes.
    std::vector<LinkSpan> links(QStringView context, qsizetype lineStart, qsizetype lineLength,
                                bool detectLinks) const;

private:
    struct Rule {
        platform::RegularExpression expression;
        QString urlTemplate;
    };
    std::vector<CustomLinks::Linker> rules_;
    std::vector<Rule> compiled_;
};

// The last link in `links` that covers `offset`, or null.
const LinkSpan* linkAt(const std::vector<LinkSpan>& links, qsizetype offset);

}  // namespace scrivloom
