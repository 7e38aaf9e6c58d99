/*
 * Checks the platform's grapheme walking against ICU's character break iterator, which serves as
 * the reference. walkedBoundaries collects the ends that walkCharacters reports, and icuBoundaries
 * collects ICU's boundaries for the same text; both start from 0. expectIcuCharacters holds
 * graphemeBoundaries, walkCharacters, graphemeCount and droppingLastGraphemes to that reference.
 * It is fed fixed strings plus seeded random texts built from kPieces, ASCII, Latin units and runs
 * of marks. Smaller tests cover stopping a walk early, lone surrogates and keepingCharactersWhere.
 */
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "tests/Platform/Text/ClusterPieces.h"

namespace {

// Returns 0 followed by the end of each character. The EXPECT checks that each character starts
// where the last one ended, so the walk leaves no gap or overlap. For "a\r\nb" it gives {0, 1, 3,
// 4}, and empty text gives {0}.
std::vector<qsizetype> walkedBoundaries(QStringView text) {
    std::vector<qsizetype> boundaries{0};
    platform::walkCharacters(text, [&](qsizetype start, qsizetype end) {
        EXPECT_EQ(start, boundaries.back());
        boundaries.push_back(end);
        // Returning true asks the walk to go on to the next character.
        return true;
    });
    return boundaries;
}

using clusterpieces::kPieces;

// Boundaries from ICU's own iterator over the whole text, with no shortcut.
std::vector<qsizetype> icuBoundaries(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    // ICU reads its own copy of the UTF-16 units, so the offsets it returns are QString indices.
    const icu::UnicodeString copy(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    iterator->setText(copy);
    std::vector<qsizetype> boundaries{0};
    // The starting 0 is already in the vector, and next() returns DONE once it passes the end, so
    // empty text yields only {0}.
    for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
        boundaries.push_back(at);
    }
    return boundaries;
}

TEST(CharacterWalk, BoundariesAreThoseOfTheGraphemeRules) {
    const char* const fixed[] = {"",
                                 "a",
                                 "\r\n",
                                 "a\r\nb",
                                 "e\u0301x",
                                 "\u0600"
                                 "1",
                                 "x\u200d\U0001F469",
                                 "\U0001F1E9\U0001F1EA\U0001F1EB",
                                 "\r\r\n\n",
                                 "ab\u0903c"};
    for (const char* text : fixed) {
        const QString string = QString::fromUtf8(text);
        EXPECT_EQ(walkedBoundaries(string), icuBoundaries(string)) << text;
    }

    std::mt19937 random(7);
    std::uniform_int_distribution<int> piece(0, int(std::size(kPieces)) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    // 2000 texts of 1 to 40 pieces each, from a fixed seed; ASSERT stops at the first text that
    // differs.
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i) {
            text += QString::fromUtf8(kPieces[piece(random)]);
        }
        ASSERT_EQ(walkedBoundaries(text), icuBoundaries(text)) << text.toStdString();
    }
}

// Every walk (forwards, backwards, counting) against ICU: ASCII next to
// combining marks, CR LF, joiners before emoji and everything in kPieces.
void expectIcuCharacters(const QString& text) {
    const std::vector<qsizetype> expected = icuBoundaries(text);
    const std::string shown = text.toStdString();
    ASSERT_EQ(platform::graphemeBoundaries(text), expected) << shown;
    ASSERT_EQ(walkedBoundaries(text), expected) << shown;
    // The boundaries include 0, so a text with n characters has n + 1 of them.
    const qsizetype count = qsizetype(expected.size()) - 1;
    ASSERT_EQ(platform::graphemeCount(text), count) << shown;
    for (qsizetype dropped = 1; dropped <= count + 1; ++dropped) {
        const qsizetype kept = std::max<qsizetype>(count - dropped, 0);
        ASSERT_EQ(platform::droppingLastGraphemes(text, dropped), text.first(expected[std::size_t(kept)]))
            << shown << " dropping " << dropped;
    }
}

TEST(CharacterWalk, EveryWalkSplitsLikeIcusIterator) {
    const char* const fixed[] = {"a\u0301",
                                 "ab\u0301c",
                                 "a\u0301\u0302b",
                                 "\r\n",
                                 "a\r\n",
                                 "\r\na",
                                 "\n\r",
                                 "\r\u0301\n",
                                 "a\u200d\U0001F469",
                                 "\U0001F469\u200d\U0001F469\u200d\U0001F467x",
                                 "\u00a9\u200d\u00a9",
                                 "1\ufe0f\u20e3",
                                 "x\ufe0f",
                                 "\u0600a",
                                 "a\u0903",
                                 "\U0001F1E9\U0001F1EAab"};
    for (const char* text : fixed) {
        expectIcuCharacters(QString::fromUtf8(text));
    }
    // Long ASCII stretches with an occasional piece of anything else, as in
    // real notes, and dense mixes of pieces.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> piece(0, int(std::size(kPieces)) - 1);
    std::uniform_int_distribution<int> length(1, 30);
    std::uniform_int_distribution<int> ascii(0x20, 0x7e);
    std::uniform_int_distribution<int> roll(0, 9);
    for (int round = 0; round < 1500; ++round) {
        QString text;
        // Even rounds draw printable ASCII eight times in ten (a roll below 8 out of 0..9); odd
        // rounds take only pieces.
        const bool mostlyAscii = round % 2 == 0;
        for (int i = length(random); i > 0; --i) {
            if (mostlyAscii && roll(random) < 8) {
                text += QChar(char16_t(ascii(random)));
            } else {
                text += QString::fromUtf8(kPieces[piece(random)]);
            }
        }
        expectIcuCharacters(text);
        // A failed ASSERT in expectIcuCharacters returns only from that helper, so the test checks
        // here and stops rather than running the remaining rounds.
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Units below U+0300 are split from their neighbours without ICU when the
// neighbour is one too: Latin letters, C1 controls, the soft hyphen and the
// pictographs among them, beside marks, joiners, CR LF and each other.
TEST(CharacterWalk, LatinUnitsBesideMarksSplitLikeIcusIterator) {
    const char16_t pieces[] = {u'a',      u'\u00e9', u'\u0085', u'\u00ad', u'\u00a9', u'\u02ff', u'\u01c5',
                               u'\u0300', u'\u036f', u'\u200d', u'\r',     u'\n',     u'\u0903', u'\u0600'};
    std::mt19937 random(29);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 1500; ++round) {
        QString text;
        for (int i = std::uniform_int_distribution<int>(1, 24)(random); i > 0; --i) {
            text += QChar(pieces[pick(random)]);
        }
        expectIcuCharacters(text);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(CharacterWalk, MarksAfterPlainCharactersEndWhereIcuEndsThem) {
    // Runs of marks after letters, symbols and pictographs: marks below U+0900
    // (Latin, Cyrillic, Hebrew, Arabic), Indic viramas and vowel signs, emoji
    // modifiers, variation selectors and joiners, with CR LF and lone halves.
    const char16_t* const bases[] = {u"a",      u"\u00e9", u"\u00a9",     u"\u05d0", u"\u0628",
                                     u"\u0915", u"\u4e00", u"\U0001F469", u"\u2764", u"\r\n",
                                     u"\r",     u" ",      u"\U0001D400"};
    const char16_t* const marks[] = {
        u"\u0301", u"\u0308", u"\u0483",     u"\u05b4", u"\u064b", u"\u0670", u"\u0903",     u"\u094d",
        u"\u093f", u"\u0e33", u"\U0001F3FD", u"\ufe0f", u"\u200d", u"\u20e3", u"\U000E0020", u"\U0001D167"};
    std::mt19937 random(13);
    // The bounds are inclusive, so a draw equal to the array size falls outside it. A base draw of
    // 13 gives a lone surrogate (high on odd rounds, low on even), and a mark draw of 16 gives a
    // plain x.
    std::uniform_int_distribution<int> base(0, int(std::size(bases)));
    std::uniform_int_distribution<int> mark(0, int(std::size(marks)));
    std::uniform_int_distribution<int> markCount(0, 3);
    std::uniform_int_distribution<int> length(1, 12);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i) {
            const int chosen = base(random);
            // One past the pieces is a lone surrogate half.
            text += chosen < int(std::size(bases)) ? QString::fromUtf16(bases[chosen])
                                                   : QString(QChar(char16_t(round % 2 ? 0xD83D : 0xDC00)));
            for (int m = markCount(random); m > 0; --m) {
                const int chosenMark = mark(random);
                text += chosenMark < int(std::size(marks)) ? QString::fromUtf16(marks[chosenMark])
                                                           : QStringLiteral("x");
            }
        }
        expectIcuCharacters(text);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The visitor returns end < 3. a ends at 1 and b at 2, so both go on; the third character, é with
// its combining acute, ends past 3 and stops the walk, which gives three visits.
TEST(CharacterWalk, StopsWhenTheVisitorSaysSo) {
    int visits = 0;
    platform::walkCharacters(QStringLiteral("abé\u0301cd"), [&](qsizetype, qsizetype end) {
        ++visits;
        return end < 3;
    });
    EXPECT_EQ(visits, 3);
}

TEST(CharacterWalk, LoneSurrogatesAreCharactersOfTheirOwn) {
    // Each unpaired surrogate, high or low, is a one-unit character between the letters.
    const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
    EXPECT_EQ(walkedBoundaries(text), (std::vector<qsizetype>{0, 1, 2, 3, 4}));
}

TEST(CharacterWalk, KeepingCharactersWhereSeesEveryCharacterInOrder) {
    const QString text = QStringLiteral("ab e\u0301\r\n🎉cd");
    QStringList seen;
    // Keeps the characters at odd positions in visit order. The eight characters are a, b, space,
    // e with acute, CR LF, the emoji, c and d, so a, space, CR LF and c remain.
    const QString kept = platform::keepingCharactersWhere(text, [&](QStringView character) {
        seen.append(character.toString());
        return seen.size() % 2 == 1;
    });
    EXPECT_EQ(seen, platform::graphemes(text));
    EXPECT_EQ(kept, QStringLiteral("a \r\nc"));

    // Keeping everything returns the text unchanged; keeping nothing, or starting from empty text,
    // gives an empty string.
    EXPECT_EQ(platform::keepingCharactersWhere(text, [](QStringView) { return true; }), text);
    EXPECT_EQ(platform::keepingCharactersWhere(text, [](QStringView) { return false; }), QString());
    EXPECT_EQ(platform::keepingCharactersWhere(QString(), [](QStringView) { return true; }), QString());
}

}  // namespace
