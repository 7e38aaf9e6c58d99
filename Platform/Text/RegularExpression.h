#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Text/TextRange.h"

namespace platform {

// One match: range 0 is the whole match, range i the i-th capture group
// (location -1 and length 0 for a group that did not take part).
struct RegexMatch {
    std::vector<TextRange> ranges;
    TextRange range() const { return ranges.front(); }
    QString captured(QStringView text, std::size_t group) const;
};

// A regular expression with ICU's syntax and semantics (the same engine family
// as the platform's own), working on UTF-16 text. Ranges are UTF-16 ranges.
class RegularExpression {
public:
    enum Option : unsigned {
        None = 0,
        CaseInsensitive = 1u << 0,
        AllowCommentsAndWhitespace = 1u << 1,
        IgnoreMetacharacters = 1u << 2,
        DotMatchesLineSeparators = 1u << 3,
        AnchorsMatchLines = 1u << 4,
        UseUnixLineSeparators = 1u << 5,
        UseUnicodeWordBoundaries = 1u << 6,
    };

    // Nothing when `pattern` does not compile; `error` then holds ICU's reason.
    static std::optional<RegularExpression> make(const QString& pattern, unsigned options = None,
                                                 QString* error = nullptr);

    // `literal` with every metacharacter escaped, for use inside a pattern.
    static QString escapedPattern(const QString& literal);
    // `literal` escaped for use as a replacement template ("$" and "\").
    static QString escapedTemplate(const QString& literal);

    ~RegularExpression();
    RegularExpression(const RegularExpression&);
    RegularExpression& operator=(const RegularExpression&);
    RegularExpression(RegularExpression&&) noexcept;
    RegularExpression& operator=(RegularExpression&&) noexcept;

    const QString& pattern() const { return pattern_; }
    std::size_t numberOfCaptureGroups() const;

    // Work allowed to one search, in ICU match-engine steps (roughly 0.1 ms
    // each); a search that needs more stops as if nothing further matched, so
    // a catastrophically backtracking pattern cannot hang its caller. The
    // default allows a few seconds; 0 removes the limit.
    static constexpr std::int32_t kDefaultMatchStepLimit = 30000;
    void setMatchStepLimit(std::int32_t steps);
    std::int32_t matchStepLimit() const;

    std::vector<RegexMatch> matches(QStringView text) const;
    std::optional<RegexMatch> firstMatch(QStringView text) const;
    qsizetype numberOfMatches(QStringView text) const;
    // Calls `visit` for each match until it returns false. False when the
    // search was cut short by the step limit or ICU's backtracking memory limit
    // (the matches before that point have been visited).
    bool enumerateMatches(QStringView text, const std::function<bool(const RegexMatch&)>& visit) const;
    // Replaces every match by `replacementTemplate`: "$n" is capture group n
    // (as many digits as still name a group), "${name}" a named group, "\x"
    // the character x; a group that did not take part, or does not exist,
    // gives nothing, and a "$" not followed by a group stays as it is. A search
    // cut short by a limit leaves the rest of the text unchanged.
    QString replacingMatches(QStringView text, const QString& replacementTemplate) const;

private:
    struct Impl;
    RegularExpression(QString pattern, std::unique_ptr<Impl> impl);
    QString pattern_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
