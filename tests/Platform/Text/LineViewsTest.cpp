#include <gtest/gtest.h>

#include <QStringList>
#include <iterator>
#include <random>

#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"

namespace {

QStringList copied(const std::vector<QStringView>& views) {
    QStringList lines;
    for (const QStringView view : views) {
        lines.append(view.toString());
    }
    return lines;
}

class LineViews : public ::testing::TestWithParam<QString> {};

// The views must split exactly where the copying split does.
TEST_P(LineViews, SplitLikeSplitAtNewlines) {
    const QString& text = GetParam();
    const std::vector<QStringView> views = platform::lineViews(text);
    EXPECT_EQ(copied(views), platform::splitAtNewlines(text));
    for (const QStringView view : views) {
        EXPECT_TRUE(view.isEmpty() ||
                    (view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size()));
    }
}

TEST_P(LineViews, JoinLikeJoinLines) {
    const QString& text = GetParam();
    EXPECT_EQ(platform::joinLineViews(platform::lineViews(text)),
              platform::joinLines(platform::splitAtNewlines(text)));
}

INSTANTIATE_TEST_SUITE_P(Texts, LineViews,
                         ::testing::Values(QString(), QStringLiteral("one"), QStringLiteral("a\nb"),
                                           QStringLiteral("a\r\nb\r\n"), QStringLiteral("\n\n"),
                                           QStringLiteral("a\u000Bb\u000Cc\u0085d\u2028e\u2029f"),
                                           QStringLiteral("\U0001F600\n\u00e9")));

// Long random texts, so the block-wise search meets every break (and the
// units beside them: U+0009, U+000E, U+0084, U+0086, U+2027, U+202A, a
// surrogate pair) at every offset within a block and in the tail.
TEST(LineViewsOnRandomText, SplitLikeSplitAtNewlines) {
    const char16_t pieces[] = {u'a',      u'\u00e9', u'\n',     u'\r',     u'\u000B', u'\u000C',
                               u'\u0085', u'\u2028', u'\u2029', u'\t',     u'\u000E', u'\u0084',
                               u'\u0086', u'\u2027', u'\u202A', u'\xd83d', u'\xde00'};
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> run(0, 20);
    for (int round = 0; round < 300; ++round) {
        QString text;
        for (int i = std::uniform_int_distribution<int>(0, 60)(random); i > 0; --i) {
            // Runs of plain letters between the pieces, so breaks fall at
            // every position of an eight-unit block.
            text += QString(run(random), u'x');
            text += QChar(pieces[pick(random)]);
        }
        ASSERT_EQ(copied(platform::lineViews(text)), platform::splitAtNewlines(text)) << text.toStdString();
        // Walking back from the end meets the same breaks, last first.
        std::vector<qsizetype> forwards;
        for (qsizetype at = platform::nextLineBreak(text, 0); at < text.size();
             at = platform::nextLineBreak(text, at + 1)) {
            forwards.push_back(at);
        }
        std::vector<qsizetype> backwards;
        for (qsizetype at = platform::previousLineBreak(text, text.size()); at >= 0;
             at = platform::previousLineBreak(text, at)) {
            backwards.push_back(at);
        }
        ASSERT_EQ(std::vector<qsizetype>(backwards.rbegin(), backwards.rend()), forwards)
            << text.toStdString();
    }
}

TEST(JoinLineViews, NoLinesJoinToNothing) {
    EXPECT_EQ(platform::joinLineViews({}), QString());
    EXPECT_EQ(platform::joinLineViews({u"a", u"", u"b"}), QStringLiteral("a\n\nb"));
}

// Long lists are joined in parts on several threads: on lists just below and
// above the length that is joined in parts, and of a count that no number of
// parts divides evenly, with empty lines at the ends of parts and lines of
// every length, the result must be that of the copying join.
TEST(JoinLineViews, LongListsJoinLikeJoinLines) {
    const QString source = QStringLiteral("abc\u00e9\U0001F600defghijklmnopqrstuvwxyz");
    std::mt19937 random(5);
    std::uniform_int_distribution<qsizetype> length(0, source.size());
    constexpr std::size_t kPart = platform::kJoinedLinesPerPart;
    for (const std::size_t count : {kPart - 1, 2 * kPart - 1, 2 * kPart, 5 * kPart + 3, 9 * kPart + 7}) {
        std::vector<QStringView> views;
        QStringList lines;
        for (std::size_t i = 0; i < count; ++i) {
            const QStringView line = QStringView(source).first(i % 7 == 0 ? 0 : length(random));
            views.push_back(line);
            lines.append(line.toString());
        }
        // Compared whole: a failure need not print a million units.
        EXPECT_TRUE(platform::joinLineViews(views) == platform::joinLines(lines)) << count;
    }
}

}  // namespace

namespace {

struct PartingCase {
    const char16_t* text;
    std::size_t parts;
    std::vector<qsizetype> breaks;
};

TEST(PartingLineBreaks, TakesTheFirstBreakFromEachEvenShare) {
    const std::vector<PartingCase> cases = {
        {u"", 4, {}},
        {u"abcdef", 3, {}},                        // no break at all
        {u"ab\ncd\nef\ngh", 1, {}},                // one part needs no break
        {u"ab\ncd\nef\ngh", 2, {5}},               // the first from offset 5 on
        {u"ab\ncd\nef\ngh", 4, {2, 5, 8}},         // from 2, from 4 and from 6 on
        {u"abc\ndefghijkl", 4, {3}},               // no break after the first share's
        {u"\n\n\n\n\n\n\n\n", 4, {2, 4, 6}},       // empty lines
        {u"abc\r\ndef", 2, {4}},                   // the LF of a CR LF is a break of its own
        {u"ab\r\ncd\u2028ef\u0085gh", 3, {6, 9}},  // so are the line and next-line separators
        {u"abc\ndef\n", 2, {7}},                   // the last unit is the break
    };
    for (const PartingCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(testing::Message() << text.toStdString() << " in " << c.parts);
        EXPECT_EQ(platform::partingLineBreaks(text, c.parts), c.breaks);
        // The parts are the text between those breaks, each a view into it.
        const std::vector<QStringView> parts = platform::lineParts(text, c.parts);
        ASSERT_EQ(parts.size(), c.breaks.size() + 1);
        qsizetype start = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const qsizetype end = i < c.breaks.size() ? c.breaks[i] : text.size();
            EXPECT_EQ(parts[i].data(), text.data() + start) << i;
            EXPECT_EQ(parts[i].size(), end - start) << i;
            start = end + 1;
        }
    }
}

}  // namespace
