#pragma once

#include <QString>
#include <QStringView>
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

    std::vector<RegexMatch> matches(QStringView text) const;
    std::optional<RegexMatch> firstMatch(QStringView text) const;
    qsizetype numberOfMatches(QStringView text) const;
    // Calls `visit` for each match until it returns false.
    void enumerateMatches(QStringView text, const std::function<bool(const RegexMatch&)>& visit) const;
    // Replaces every match by `replacementTemplate` ("$1" names a group, "\$" a dollar).
    QString replacingMatches(QStringView text, const QString& replacementTemplate) const;

private:
    struct Impl;
    RegularExpression(QString pattern, std::unique_ptr<Impl> impl);
    QString pattern_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
