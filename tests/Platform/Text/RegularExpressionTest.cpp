/*
 * Tests RegularExpression: matches with UTF-16 ranges, option flags, the "$" anchor, capture
 * groups, stopping an enumeration early, ICU error names for bad patterns, escaping of patterns
 * and templates, template expansion, copies and the match step limit. Patterns come through
 * compile, which records a failure on an invalid pattern and returns one that never matches, so
 * the test can go on. Ranges are location and length pairs in UTF-16 code units, where location -1
 * marks a group that took no part. RegexMatch values come from matches, firstMatch or the
 * enumerateMatches visitor, and captured reads a group's text back out of the searched string.
 */
#include <gtest/gtest.h>

#include "Platform/Text/RegularExpression.h"
#include "tests/Platform/Text/TextEscaping.h"

namespace {

using textescaping::escaped;

using platform::RegexMatch;
using platform::RegularExpression;
using platform::TextRange;

// Always returns a usable expression; "(?!)" is an empty negative lookahead, which fails at every
// position.
RegularExpression compile(const QString& pattern, unsigned options = RegularExpression::None) {
    QString error;
    auto regex = RegularExpression::make(pattern, options, &error);
    EXPECT_TRUE(regex.has_value()) << pattern.toStdString() << ": " << error.toStdString();
    return regex ? *regex : *RegularExpression::make(QStringLiteral("(?!)"));
}

// Collects only each match's whole range, in the order found.
std::vector<TextRange> matchRanges(const RegularExpression& regex, QStringView text) {
    std::vector<TextRange> ranges;
    for (const RegexMatch& match : regex.matches(text)) {
        ranges.push_back(match.range());
    }
    return ranges;
}

TEST(RegularExpression, FindsEveryMatchWithUtf16Ranges) {
    const RegularExpression regex = compile(QStringLiteral("b+"));
    // The emoji takes two UTF-16 units, so "bb" starts at 2 and the lone "b" at 7.
    const QString text = QString::fromUtf16(u"\U0001F600bb a b");
    EXPECT_EQ(matchRanges(regex, text), (std::vector<TextRange>{{2, 2}, {7, 1}}));
    EXPECT_EQ(regex.numberOfMatches(text), 2);
    EXPECT_EQ(regex.firstMatch(text)->range(), (TextRange{2, 2}));
    EXPECT_FALSE(regex.firstMatch(u"none here").has_value());
    // A null QString gives no matches.
    EXPECT_TRUE(regex.matches(QString()).empty());
}

TEST(RegularExpression, EmptyMatchesAdvance) {
    const RegularExpression regex = compile(QStringLiteral("x*"));
    // After an empty match the search moves on one unit. "x*" on "axb" therefore matches empty at
    // 0, "x" at 1, and empty at 2 and at the end, 3.
    EXPECT_EQ(matchRanges(regex, u"axb"), (std::vector<TextRange>{{0, 0}, {1, 1}, {2, 0}, {3, 0}}));
}

// A pattern in UTF-8, option bits, the text and the expected match count.
struct OptionCase {
    const char* pattern;
    unsigned options;
    const char16_t* text;
    qsizetype matches;
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << escaped(c.pattern) << "_" << c.options << "_" << escaped(c.text);
}

class RegularExpressionOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RegularExpressionOptions, MapToTheEngineFlags) {
    const OptionCase& c = GetParam();
    const RegularExpression regex = compile(QString::fromUtf8(c.pattern), c.options);
    EXPECT_EQ(regex.numberOfMatches(QString::fromUtf16(c.text)), c.matches) << c.pattern;
}

// Full case folding lets "straße" match "STRASSE", and "σ" matches all three sigma forms.
// IgnoreMetacharacters makes even a lone "(" literal. Without AnchorsMatchLines "^" matches only
// at the start; with it, "\r" and U+2028 also start lines unless UseUnixLineSeparators limits
// that, and the dot, to "\n". UseUnicodeWordBoundaries keeps the apostrophe in "can't" from ending
// a word.
INSTANTIATE_TEST_SUITE_P(
    Table, RegularExpressionOptions,
    ::testing::Values(
        OptionCase{"abc", RegularExpression::None, u"ABC abc", 1},
        OptionCase{"abc", RegularExpression::CaseInsensitive, u"ABC abc aBc", 3},
        OptionCase{"straße", RegularExpression::CaseInsensitive, u"STRASSE and Straße", 2},  // full folding
        OptionCase{"σ", RegularExpression::CaseInsensitive, u"Σσς", 3},
        OptionCase{"a b # comment", RegularExpression::AllowCommentsAndWhitespace, u"ab a b", 1},
        OptionCase{"a.c", RegularExpression::IgnoreMetacharacters, u"abc a.c", 1},
        OptionCase{"(", RegularExpression::IgnoreMetacharacters, u"((", 2},
        OptionCase{"a.b", RegularExpression::None, u"a\nb", 0},
        OptionCase{"a.b", RegularExpression::DotMatchesLineSeparators, u"a\nb", 1},
        OptionCase{"^x", RegularExpression::None, u"x\nx\nx", 1},
        OptionCase{"^x", RegularExpression::AnchorsMatchLines, u"x\nx\nx", 3},
        OptionCase{"^x", RegularExpression::AnchorsMatchLines, u"x\rx\u2028x", 3},
        OptionCase{"^x", RegularExpression::AnchorsMatchLines | RegularExpression::UseUnixLineSeparators,
                   u"x\rx\u2028x\nx", 2},
        OptionCase{"a.b", RegularExpression::UseUnixLineSeparators, u"a\rb a\nb", 1},
        OptionCase{"\\bcan\\b", RegularExpression::None, u"can't", 1},
        OptionCase{"\\bcan\\b", RegularExpression::UseUnicodeWordBoundaries, u"can't", 0}));

// Option bits, text, and the ranges where "x$" must match.
struct DollarCase {
    unsigned options;
    const char16_t* text;
    std::vector<TextRange> matches;
};

void PrintTo(const DollarCase& c, std::ostream* os) {
    *os << c.options << "_" << escaped(c.text);
}

class DollarAnchor : public ::testing::TestWithParam<DollarCase> {};

TEST_P(DollarAnchor, MatchesAtTheEndAndBeforeAFinalLineBreak) {
    const RegularExpression regex = compile(QStringLiteral("x$"), GetParam().options);
    EXPECT_EQ(matchRanges(regex, QString::fromUtf16(GetParam().text)), GetParam().matches);
}

// Without AnchorsMatchLines, "$" matches at the end or before one final line break, where "\r\n"
// counts as one break, but not before two. With the option it also matches before every line
// break.
INSTANTIATE_TEST_SUITE_P(
    Table, DollarAnchor,
    ::testing::Values(DollarCase{RegularExpression::None, u"ax", {{1, 1}}},
                      DollarCase{RegularExpression::None, u"ax\n", {{1, 1}}},
                      DollarCase{RegularExpression::None, u"ax\r\n", {{1, 1}}},
                      DollarCase{RegularExpression::None, u"ax\n\n", {}},
                      DollarCase{RegularExpression::None, u"x\nx", {{2, 1}}},
                      DollarCase{RegularExpression::AnchorsMatchLines, u"x\nx\n", {{0, 1}, {2, 1}}},
                      DollarCase{RegularExpression::AnchorsMatchLines, u"x\r\nx", {{0, 1}, {3, 1}}}));

TEST(RegularExpression, CaptureGroupsGiveRangesAndNonParticipatingGroupsNone) {
    const RegularExpression regex = compile(QStringLiteral("(a)|(b)(c)?"));
    // Three groups, not counting the whole match.
    EXPECT_EQ(regex.numberOfCaptureGroups(), 3u);
    const QString text = QStringLiteral("xb a");
    const auto matches = regex.matches(text);
    ASSERT_EQ(matches.size(), 2u);
    // ranges[0] is the whole match, followed by groups 1 to 3. In "xb a" the first match is "b" at
    // 1 through group 2, with groups 1 and 3 unset as {-1, 0}.
    EXPECT_EQ(matches[0].ranges, (std::vector<TextRange>{{1, 1}, {-1, 0}, {1, 1}, {-1, 0}}));
    EXPECT_EQ(matches[1].ranges, (std::vector<TextRange>{{3, 1}, {3, 1}, {-1, 0}, {-1, 0}}));
    EXPECT_EQ(matches[0].captured(text, 2), QStringLiteral("b"));
    // An unset group gives a null QString, and so does an index past the last group.
    EXPECT_EQ(matches[0].captured(text, 1), QString());
    EXPECT_TRUE(matches[0].captured(text, 1).isNull());
    EXPECT_EQ(matches[0].captured(text, 9), QString());
}

TEST(RegularExpression, EnumerationStopsWhenTheVisitorSaysSo) {
    const RegularExpression regex = compile(QStringLiteral("\\d"));
    int visited = 0;
    // The visitor returns whether to go on, so enumeration stops after the second match.
    // enumerateMatches still returns true here; the step-limit tests below show false when the
    // search itself is cut off.
    EXPECT_TRUE(regex.enumerateMatches(u"1 2 3 4", [&](const RegexMatch&) { return ++visited < 2; }));
    EXPECT_EQ(visited, 2);
}

TEST(RegularExpression, BadPatternGivesNothingAndTheEngineReason) {
    struct BadCase {
        const char* pattern;
        const char* error;
    };
    // Each bad pattern must give no expression and set the error text to ICU's name for its status
    // code.
    for (const BadCase& c :
         {BadCase{"(a", "U_REGEX_MISMATCHED_PAREN"}, BadCase{"[a", "U_REGEX_MISSING_CLOSE_BRACKET"},
          BadCase{"*a", "U_REGEX_RULE_SYNTAX"}, BadCase{"a{2,1}", "U_REGEX_MAX_LT_MIN"},
          BadCase{"\\k<nope>", "U_REGEX_INVALID_CAPTURE_GROUP_NAME"}}) {
        QString error;
        EXPECT_FALSE(RegularExpression::make(QString::fromUtf8(c.pattern), RegularExpression::None, &error))
            << c.pattern;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.pattern;
    }
    // The error out-parameter may be left out.
    EXPECT_FALSE(RegularExpression::make(QStringLiteral("(")).has_value());  // no error out-parameter
}

TEST(RegularExpression, EscapedPatternOfEveryAsciiCharacterMatchesItself) {
    // Every ASCII character except NUL, placed on both sides of an "x" so the escape is tested
    // before and after other text.
    for (char16_t c = 1; c < 0x80; ++c) {
        const QString literal = QString(QChar(c)) + QStringLiteral("x") + QString(QChar(c));
        // The escape must hold up in free-spacing mode, which would drop unescaped whitespace and
        // "#" comments, and under case folding.
        for (unsigned options :
             {unsigned(RegularExpression::None), unsigned(RegularExpression::AllowCommentsAndWhitespace),
              unsigned(RegularExpression::CaseInsensitive)}) {
            const auto regex = RegularExpression::make(RegularExpression::escapedPattern(literal), options);
            ASSERT_TRUE(regex.has_value()) << int(c);
            const auto match = regex->firstMatch(QStringLiteral("--") + literal + QStringLiteral("--"));
            ASSERT_TRUE(match.has_value()) << int(c);
            // The match starts after the two leading dashes and is three units long, so the
            // escaped pattern matched only the literal.
            EXPECT_EQ(match->range(), (TextRange{2, 3})) << int(c) << " options " << options;
        }
        // Inside a bracket expression too.
        const auto inSet = RegularExpression::make(QStringLiteral("[") +
                                                   RegularExpression::escapedPattern(QString(QChar(c))) +
                                                   QStringLiteral("]+"));
        ASSERT_TRUE(inSet.has_value()) << int(c);
        // The set matches one run in the character followed by "y", and "y" is outside the set
        // unless it is the character itself.
        EXPECT_EQ(inSet->numberOfMatches(QString(QChar(c)) + QStringLiteral("y")), 1) << int(c);
    }
}

TEST(RegularExpression, EscapedPatternKeepsLettersAndDigitsAndOtherScripts) {
    const QString literal = QString::fromUtf16(u"a1_é\u2028 Ж.*");
    // Letters, digits, underscore and other scripts stay as they are, while the line separator,
    // the space, the dot and the star each gain a backslash.
    EXPECT_EQ(RegularExpression::escapedPattern(literal), QString::fromUtf16(u"a1_é\\\u2028\\ Ж\\.\\*"));
    const auto regex = RegularExpression::make(RegularExpression::escapedPattern(literal));
    ASSERT_TRUE(regex.has_value());
    EXPECT_EQ(regex->numberOfMatches(literal), 1);
    // The escaped "." must not act as a wildcard.
    EXPECT_EQ(regex->numberOfMatches(QString::fromUtf16(u"a1_é\u2028 Жx*")), 0);
}

// A pattern, text, a template using $n, ${name} and backslash escapes, and the expected result.
struct ReplaceCase {
    const char* pattern;
    const char16_t* text;
    const char16_t* replacementTemplate;
    const char16_t* result;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << escaped(c.pattern) << "_" << escaped(c.text) << "_" << escaped(c.replacementTemplate);
}

class ReplacingMatches : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplacingMatches, ExpandsTheTemplateForEachMatch) {
    const ReplaceCase& c = GetParam();
    const RegularExpression regex = compile(QString::fromUtf8(c.pattern));
    EXPECT_EQ(regex.replacingMatches(QString::fromUtf16(c.text), QString::fromUtf16(c.replacementTemplate)),
              QString::fromUtf16(c.result))
        << c.pattern;
}

// "$10" with one group reads as "$1" followed by "0". Unknown group numbers or names, and groups
// that took no part, insert nothing. A "$" followed by neither a digit nor a brace stays literal,
// and a trailing backslash is dropped. Empty "x*" matches insert at every gap, text with no match
// is unchanged, and replacement text is not normalised.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplacingMatches,
    ::testing::Values(ReplaceCase{"o", u"foo boo", u"0", u"f00 b00"},
                      ReplaceCase{"(\\w+)@(\\w+)", u"me@home you@work", u"$2:$1", u"home:me work:you"},
                      ReplaceCase{"b", u"abc", u"[$0]", u"a[b]c"},
                      ReplaceCase{"b", u"abc", u"\\$0 \\\\", u"a$0 \\c"},
                      ReplaceCase{"(a)", u"a", u"$10", u"a0"},  // only as many digits as name a group
                      ReplaceCase{"(a)", u"a", u"$2", u""},     // no such group
                      ReplaceCase{"(a)|(b)", u"ab", u"<$2>", u"<><b>"},  // group that took no part
                      ReplaceCase{"a", u"a", u"$ and $x", u"$ and $x"},  // "$" without a group
                      ReplaceCase{"(?<word>\\w+)", u"hi there", u"${word}!", u"hi! there!"},
                      ReplaceCase{"x", u"x", u"${missing}y", u"y"}, ReplaceCase{"x", u"x", u"end\\", u"end"},
                      ReplaceCase{"x*", u"ab", u"-", u"-a-b-"}, ReplaceCase{"z", u"abc", u"$0$0", u"abc"},
                      ReplaceCase{"é", u"café", u"e\u0301", u"cafe\u0301"}));

TEST(RegularExpression, EscapedTemplateInsertsTheLiteral) {
    const QString literal = QStringLiteral("$1 costs \\ $$");
    // The backslash and every "$" gain a backslash, so replacingMatches inserts the literal as it
    // is.
    EXPECT_EQ(RegularExpression::escapedTemplate(literal), QStringLiteral("\\$1 costs \\\\ \\$\\$"));
    const RegularExpression regex = compile(QStringLiteral("(x)"));
    EXPECT_EQ(regex.replacingMatches(u"axb", RegularExpression::escapedTemplate(literal)),
              QStringLiteral("a") + literal + QStringLiteral("b"));
}

TEST(RegularExpression, CopiesAndMovesKeepThePatternAndLimit) {
    RegularExpression original = compile(QStringLiteral("(b)"), RegularExpression::CaseInsensitive);
    // A non-default limit, so the copy can be checked to carry it.
    original.setMatchStepLimit(123);
    RegularExpression copy = original;
    EXPECT_EQ(copy.pattern(), QStringLiteral("(b)"));
    EXPECT_EQ(copy.numberOfCaptureGroups(), 1u);
    EXPECT_EQ(copy.matchStepLimit(), 123);
    // "abB" gives two matches, which shows the copy kept case insensitivity.
    EXPECT_EQ(copy.numberOfMatches(u"abB"), 2);
    RegularExpression assigned = compile(QStringLiteral("z"));
    assigned = copy;
    EXPECT_EQ(assigned.numberOfMatches(u"abB"), 2);
    RegularExpression moved = std::move(copy);
    EXPECT_EQ(moved.numberOfMatches(u"abB"), 2);
    // The original still works after being copied and after its copy was moved from.
    EXPECT_EQ(original.numberOfMatches(u"B"), 1);
}

TEST(RegularExpression, CatastrophicBacktrackingStopsAtTheStepLimit) {
    RegularExpression regex = compile(QStringLiteral("(a+)+b"));
    // A new expression starts with the default limit.
    EXPECT_EQ(regex.matchStepLimit(), RegularExpression::kDefaultMatchStepLimit);
    regex.setMatchStepLimit(20);
    // The 64 "a"s followed by "c" make the nested "(a+)+" try an exponential number of splits
    // before failing, and a limit of 20 cuts that search off.
    const QString text = QString(64, QLatin1Char('a')) + QStringLiteral("c x ab");
    int visited = 0;
    // enumerateMatches returns false when the limit is hit. The "ab" later in the text is never
    // reached, so the visitor is never called.
    EXPECT_FALSE(regex.enumerateMatches(text, [&](const RegexMatch&) { return ++visited > 0; }));
    EXPECT_EQ(visited, 0);
    // Counting stops at the same point and gives 0.
    EXPECT_EQ(regex.numberOfMatches(text), 0);
    // Replacing stops there as well and leaves the text as it was.
    EXPECT_EQ(regex.replacingMatches(text, QStringLiteral("#")), text);
    // The same pattern still works on text that needs little backtracking.
    EXPECT_EQ(regex.replacingMatches(u"x aab", QStringLiteral("#")), QStringLiteral("x #"));
}

TEST(RegularExpression, DefaultStepLimitEndsACatastrophicSearch) {
    const RegularExpression regex = compile(QStringLiteral("(x+x+)+y"));
    // Eighty "x"s and no "y": only the default limit ends this search, and the test expects false
    // instead of a hang.
    const QString text = QString(80, QLatin1Char('x'));
    EXPECT_FALSE(regex.enumerateMatches(text, [](const RegexMatch&) { return true; }));
}

TEST(RegularExpression, MatchesBeforeTheLimitAreKept) {
    RegularExpression regex = compile(QStringLiteral("ok|(a+)+b"));
    regex.setMatchStepLimit(20);
    // The two "ok" matches come before the run of "a"s where the limit is hit.
    const QString text = QStringLiteral("ok ok ") + QString(64, QLatin1Char('a'));
    // Matches found before the limit are both counted and both replaced, and the text after them
    // is left unchanged.
    EXPECT_EQ(regex.numberOfMatches(text), 2);
    EXPECT_EQ(regex.replacingMatches(text, QStringLiteral("OK")),
              QStringLiteral("OK OK ") + QString(64, QLatin1Char('a')));
}

}  // namespace
