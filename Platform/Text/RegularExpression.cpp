/*
 * Wraps a compiled ICU RegexPattern in a value type. make compiles the pattern and records its
 * group count. Every search builds a fresh RegexMatcher straight over the caller's UTF-16, bounded
 * by the expression's step limit. enumerateMatches is the one search loop; matches, firstMatch,
 * numberOfMatches and replacingMatches are visitors over it. Each match is a range per group,
 * where group 0 is the whole match and location -1 marks a group that took no part. Copies clone
 * the compiled pattern.
 */
#include "Platform/Text/RegularExpression.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "Platform/Text/IcuText.h"
#include "Platform/Text/ReplacementTemplate.h"

namespace platform {

QString RegexMatch::captured(QStringView text, std::size_t group) const {
    // A group index past the pattern's groups gives an empty string, and so does a group that took
    // no part (location -1, set in currentMatch); neither is sliced.
    if (group >= ranges.size() || ranges[group].location < 0) {
        return {};
    }
    return text.sliced(ranges[group].location, ranges[group].length).toString();
}

struct RegularExpression::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::size_t groupCount = 0;
    // Handed to each new matcher as its time limit. ICU counts it in match steps, and zero means
    // no limit.
    std::int32_t stepLimit = kDefaultMatchStepLimit;
};

namespace {

// Maps the option bits one by one; any bit without a case here is ignored.
uint32_t icuFlags(unsigned options) {
    uint32_t flags = 0;
    if (options & RegularExpression::CaseInsensitive) {
        flags |= UREGEX_CASE_INSENSITIVE;
    }
    if (options & RegularExpression::AllowCommentsAndWhitespace) {
        flags |= UREGEX_COMMENTS;
    }
    if (options & RegularExpression::IgnoreMetacharacters) {
        flags |= UREGEX_LITERAL;
    }
    if (options & RegularExpression::DotMatchesLineSeparators) {
        flags |= UREGEX_DOTALL;
    }
    if (options & RegularExpression::AnchorsMatchLines) {
        flags |= UREGEX_MULTILINE;
    }
    if (options & RegularExpression::UseUnixLineSeparators) {
        flags |= UREGEX_UNIX_LINES;
    }
    if (options & RegularExpression::UseUnicodeWordBoundaries) {
        flags |= UREGEX_UWORD;
    }
    return flags;
}

// A matcher over `text` (no copy: a UText straight over its code units). The
// step limit bounds backtracking in time; ICU's own default bound on the
// backtracking stack (8 MB) bounds it in memory, and both end the search with
// an error instead of hanging or exhausting memory.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern, std::int32_t stepLimit,
                                               QStringView text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // The UText only points at the caller's units, so the matcher must not outlive `text`.
    UText utext = UTEXT_INITIALIZER;
    utext_openUChars(&utext, text.utf16(), static_cast<int64_t>(text.size()), &status);
    matcher->reset(&utext);  // keeps its own shallow clone of the UText
    utext_close(&utext);
    // An error from opening the UText is still in status here, so the matcher is dropped.
    matcher->setTimeLimit(stepLimit, status);
    return U_SUCCESS(status) ? std::move(matcher) : nullptr;
}

RegexMatch currentMatch(icu::RegexMatcher& matcher) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groups = matcher.groupCount();
    RegexMatch match;
    match.ranges.reserve(std::size_t(groups) + 1);
    // Groups run from 0 (the whole match) up to groupCount inclusive, so a pattern with two groups
    // yields three ranges.
    for (int32_t group = 0; group <= groups; ++group) {
        const int64_t start = matcher.start64(group, status);
        const int64_t end = matcher.end64(group, status);
        // A group that took no part reports start -1. That, or an error, becomes location -1, and
        // status is cleared so that later groups are still read.
        if (U_FAILURE(status) || start < 0) {
            match.ranges.push_back(TextRange{-1, 0});
            status = U_ZERO_ERROR;
        } else {
            match.ranges.push_back(TextRange{qsizetype(start), qsizetype(end - start)});
        }
    }
    return match;
}

// These are the Unicode Pattern_White_Space characters, which comment mode would drop if they were
// left unescaped.
bool isPatternWhitespace(char16_t c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x200E || c == 0x200F ||
           c == 0x2028 || c == 0x2029;
}

}  // namespace

std::optional<RegularExpression> RegularExpression::make(const QString& pattern, unsigned options,
                                                         QString* error) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(aliasing(pattern), icuFlags(options), parseError, status));
    // Only a matcher tells the number of groups; ask once, here.
    std::unique_ptr<icu::RegexMatcher> matcher(U_SUCCESS(status) ? compiled->matcher(status) : nullptr);
    // Both a compile error and a failure to make the probe matcher end up here. The caller gets
    // ICU's error name, not the parse position.
    if (U_FAILURE(status)) {
        if (error) {
            *error = QString::fromLatin1(u_errorName(status));
        }
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->groupCount = std::size_t(matcher->groupCount());
    impl->pattern = std::move(compiled);
    return RegularExpression(pattern, std::move(impl));
}

QString RegularExpression::escapedPattern(const QString& literal) {
    // A backslash makes any character other than a letter or digit stand for
    // itself in ICU's syntax, inside bracket expressions too and in comment
    // mode, where unescaped whitespace and "#" would be ignored. Letters and
    // digits must not be escaped ("\d", "\1" mean something else).
    QString escaped;
    escaped.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        const char16_t unit = c.unicode();
        const bool asciiWord = (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
                               (unit >= u'a' && unit <= u'z') || unit == u'_';
        if ((unit < 0x80 && !asciiWord) || isPatternWhitespace(unit)) {
            escaped += QLatin1Char('\\');
        }
        escaped += c;
    }
    return escaped;
}

// Puts a backslash before each backslash and each dollar, so "$1" becomes "\$1".
QString RegularExpression::escapedTemplate(const QString& literal) {
    QString escaped;
    escaped.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('$')) {
            escaped += QLatin1Char('\\');
        }
        escaped += c;
    }
    return escaped;
}

RegularExpression::RegularExpression(QString pattern, std::unique_ptr<Impl> impl)
    : pattern_(std::move(pattern)), impl_(std::move(impl)) {}

RegularExpression::~RegularExpression() = default;

// Clones the compiled pattern so the copy shares no ICU object with the source; the group count
// and step limit carry over.
RegularExpression::RegularExpression(const RegularExpression& other)
    : pattern_(other.pattern_), impl_(std::make_unique<Impl>()) {
    impl_->pattern.reset(other.impl_->pattern->clone());
    impl_->groupCount = other.impl_->groupCount;
    impl_->stepLimit = other.impl_->stepLimit;
}

RegularExpression& RegularExpression::operator=(const RegularExpression& other) {
    // The copy is made before the move, so a copy that fails leaves this object as it was.
    if (this != &other) {
        RegularExpression copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// A moved-from expression has a null impl_, so the only valid uses left are assigning to it and
// destroying it.
RegularExpression::RegularExpression(RegularExpression&&) noexcept = default;
RegularExpression& RegularExpression::operator=(RegularExpression&&) noexcept = default;

std::size_t RegularExpression::numberOfCaptureGroups() const {
    return impl_->groupCount;
}

void RegularExpression::setMatchStepLimit(std::int32_t steps) {
    // Negative limits clamp to 0, which ICU takes as no limit at all.
    impl_->stepLimit = steps < 0 ? 0 : steps;
}

std::int32_t RegularExpression::matchStepLimit() const {
    return impl_->stepLimit;
}

bool RegularExpression::enumerateMatches(QStringView text,
                                         const std::function<bool(const RegexMatch&)>& visit) const {
    auto matcher = makeMatcher(*impl_->pattern, impl_->stepLimit, text);
    if (!matcher) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    // find() steps past an empty match itself, so the loop always advances.
    while (matcher->find(status)) {
        if (!visit(currentMatch(*matcher))) {
            return true;
        }
    }
    // False when ICU ended the search with an error, such as hitting the step limit or the stack
    // bound; matches already visited still stand.
    return U_SUCCESS(status);
}

std::vector<RegexMatch> RegularExpression::matches(QStringView text) const {
    std::vector<RegexMatch> found;
    // Collects every match. A search that fails partway still returns the matches found before the
    // failure.
    enumerateMatches(text, [&](const RegexMatch& match) {
        found.push_back(match);
        return true;
    });
    return found;
}

std::optional<RegexMatch> RegularExpression::firstMatch(QStringView text) const {
    std::optional<RegexMatch> first;
    // Keeps the first match and stops. The result is empty when nothing matches or the search
    // fails first.
    enumerateMatches(text, [&](const RegexMatch& match) {
        first = match;
        return false;
    });
    return first;
}

qsizetype RegularExpression::numberOfMatches(QStringView text) const {
    qsizetype count = 0;
    enumerateMatches(text, [&](const RegexMatch&) {
        ++count;
        return true;
    });
    return count;
}

QString RegularExpression::replacingMatches(QStringView text, const QString& replacementTemplate) const {
    const icu::RegexPattern& pattern = *impl_->pattern;
    // Named groups in the template are looked up through the compiled pattern, and an unknown name
    // gives -1.
    const ReplacementTemplate expansion(replacementTemplate, numberOfCaptureGroups(), [&](QStringView name) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t group = pattern.groupNumberFromName(aliasing(name), status);
        return U_SUCCESS(status) ? int(group) : -1;
    });
    QString output;
    qsizetype copiedUpTo = 0;
    // Each match first copies the unmatched text since the previous match, then the expansion. For
    // "a1b2" with pattern "\d", the gaps copied are "a" and "b", and the tail after "2" is empty.
    enumerateMatches(text, [&](const RegexMatch& match) {
        const TextRange range = match.range();
        output += text.sliced(copiedUpTo, range.location - copiedUpTo);
        expansion.appendExpansion(output, text, match);
        copiedUpTo = range.end();
        return true;
    });
    // Appends the text after the last match, which is the whole text when nothing matched or the
    // search failed before any match.
    output += text.sliced(copiedUpTo);
    return output;
}

}  // namespace platform
