/*
 * Tests the functions that split UTF-16 text into user-perceived characters. They cover counting,
 * boundary offsets, listing the characters, a visitor that can stop early, taking or dropping
 * whole characters, and reading the first scalar. Table cases cover combining marks, flags, emoji
 * ZWJ and skin-tone sequences, CR LF, Hangul jamo and a Devanagari conjunct. The count, boundaries
 * and list of each case must agree with one another. Longer tests compare a long text with its
 * repeated piece and run eight threads counting at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Text/Graphemes.h"
#include "tests/Platform/Text/TextEscaping.h"

namespace {

using textescaping::escaped;

struct CountCase {
    const char16_t* text;
    qsizetype characters;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << escaped(c.text);
}

class GraphemeCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(GraphemeCount, CountsUserPerceivedCharacters) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(platform::graphemeCount(text), GetParam().characters) << text.toStdString();
    // Boundaries hold the start of every character plus the end of the text, so there is one more
    // of them than characters.
    EXPECT_EQ(qsizetype(platform::graphemeBoundaries(text).size()), GetParam().characters + 1);
    EXPECT_EQ(platform::graphemes(text).size(), GetParam().characters);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GraphemeCount,
    ::testing::Values(CountCase{u"", 0}, CountCase{u"a", 1}, CountCase{u"abc", 3},
                      CountCase{u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2},    // two flags
                      CountCase{u"e\u0301", 1},                                     // e + combining acute
                      CountCase{u"\U0001F469\u200D\U0001F469\u200D\U0001F467", 1},  // family (ZWJ sequence)
                      CountCase{u"\r\n", 1}, CountCase{u"\n\r", 2}, CountCase{u"a\r\nb", 3},
                      CountCase{u"\U0001F44D\U0001F3FD", 1},  // thumbs up + skin tone
                      CountCase{u"\u1100\u1161\u11A8", 1},    // Hangul jamo L V T
                      CountCase{u"\U0001D11E", 1},            // one scalar outside the BMP
                      CountCase{u"\u0915\u094D\u0937", 1},    // Devanagari conjunct क्ष
                      CountCase{u"\u0301", 1}));              // a lone combining mark

TEST(GraphemeBoundaries, AreUtf16OffsetsOfEveryCharacterStartAndTheEnd) {
    const QString text = QString::fromUtf16(u"a\U0001F1EB\U0001F1F7e\u0301\r\n");
    // "a" spans 0 to 1, and the flag's two surrogate pairs span 1 to 5. e with its accent spans 5
    // to 7, and CR LF spans 7 to 9, the end. An empty text has only the end offset 0.
    EXPECT_EQ(platform::graphemeBoundaries(text), (std::vector<qsizetype>{0, 1, 5, 7, 9}));
    EXPECT_EQ(platform::graphemeBoundaries(QString()), (std::vector<qsizetype>{0}));
}

TEST(Graphemes, ListsCharactersInOrder) {
    const QString text = QString::fromUtf16(u"xe\u0301\U0001F469\u200D\U0001F469\u200D\U0001F467!");
    const QStringList expected{QStringLiteral("x"), QString::fromUtf16(u"e\u0301"),
                               QString::fromUtf16(u"\U0001F469\u200D\U0001F469\u200D\U0001F467"),
                               QStringLiteral("!")};
    EXPECT_EQ(platform::graphemes(text), expected);
}

TEST(ForEachGrapheme, StopsWhenTheVisitorReturnsFalse) {
    const QString text = QStringLiteral("abcdef");
    QString seen;
    platform::forEachGrapheme(text, [&](QStringView character) {
        seen += character;
        // Returning false once seen holds three units stops the walk right after "c".
        return seen.size() < 3;
    });
    EXPECT_EQ(seen, QStringLiteral("abc"));
}

TEST(ForEachGrapheme, VisitsNothingInAnEmptyText) {
    int visits = 0;
    platform::forEachGrapheme(QStringView(), [&](QStringView) {
        ++visits;
        return true;
    });
    EXPECT_EQ(visits, 0);
}

struct PrefixCase {
    const char16_t* text;
    qsizetype count;
    const char16_t* left;
    const char16_t* droppingLast;
};

void PrintTo(const PrefixCase& c, std::ostream* os) {
    *os << escaped(c.text) << "_" << c.count;
}

class GraphemePrefixes : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(GraphemePrefixes, TakeAndDropWholeCharacters) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(platform::leftGraphemes(text, GetParam().count), QString::fromUtf16(GetParam().left));
    EXPECT_EQ(platform::droppingLastGraphemes(text, GetParam().count),
              QString::fromUtf16(GetParam().droppingLast));
}

// A count past the end clamps to the whole text. Dropping 2 from "ab" plus the family removes the
// family's eight units as one character and then "b", leaving "a".
INSTANTIATE_TEST_SUITE_P(
    Table, GraphemePrefixes,
    ::testing::Values(PrefixCase{u"abcd", 2, u"ab", u"ab"}, PrefixCase{u"abcd", 0, u"", u"abcd"},
                      PrefixCase{u"abcd", 4, u"abcd", u""}, PrefixCase{u"abcd", 9, u"abcd", u""},
                      PrefixCase{u"", 1, u"", u""}, PrefixCase{u"a\r\n", 1, u"a", u"a"},
                      PrefixCase{u"e\u0301e\u0301x", 1, u"e\u0301", u"e\u0301e\u0301"},
                      PrefixCase{u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 1, u"\U0001F1EB\U0001F1F7",
                                 u"\U0001F1EB\U0001F1F7"},
                      PrefixCase{u"ab\U0001F469\u200D\U0001F469\u200D\U0001F467", 2, u"ab", u"a"}));

TEST(FirstScalar, DecodesSurrogatePairsAndMarksAnEmptyText) {
    EXPECT_EQ(platform::firstScalar(u"abc"), U'a');
    EXPECT_EQ(platform::firstScalar(QString::fromUtf16(u"\U0001F600x")), U'\U0001F600');
    EXPECT_EQ(platform::firstScalar(QString::fromUtf16(u"e\u0301")), U'e');
    // An empty view gives 0xFFFFFFFF, which is not a Unicode scalar. A lone high surrogate comes
    // back as its own value rather than being paired with the "a" after it.
    EXPECT_EQ(platform::firstScalar(QStringView()), char32_t(0xFFFFFFFF));
    const QChar lone[] = {QChar(0xD800), QChar('a')};
    EXPECT_EQ(platform::firstScalar(QStringView(lone, 2)), char32_t(0xD800));
}

TEST(GraphemeCount, CountsALongMixedTextTheSameAsItsPieces) {
    const QString piece = QString::fromUtf16(u"Ça va? 日本 e\u0301 \U0001F1EB\U0001F1F7 \r\n");
    const qsizetype perPiece = platform::graphemeCount(piece);
    QString text;
    for (int i = 0; i < 10000; ++i) {
        text += piece;
    }
    // The piece holds 15 characters. Ç, é as e plus its accent, the flag, and CR LF each count as
    // one.
    EXPECT_EQ(perPiece, 15);
    EXPECT_EQ(platform::graphemeCount(text), perPiece * 10000);
}

TEST(GraphemeCount, ThreadsCountingAtOnceEachGetTheRightAnswer) {
    // Iterators come from one shared prototype; each thread must get its own.
    const QString text = QString::fromUtf16(u"e\u0301\U0001F1EB\U0001F1F7ab\r\n").repeated(500);
    std::vector<qsizetype> counts(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        // Each thread adds only into its own slot of counts, and all threads are joined before the
        // slots are read. The repeated unit holds five characters, so each slot should end at 20
        // rounds times 5 times 500.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                counts[t] += platform::graphemeCount(text);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (qsizetype count : counts) {
        EXPECT_EQ(count, 20 * 5 * 500);
    }
}

}  // namespace
