/*
 * Tests filteredBySet and keepingFirstOfRuns, which filter text by character, where a character
 * may be several scalars such as CR LF or a letter with marks. Each result must equal a reference
 * built on keepingCharactersWhere, walking the text one character at a time, and must come out the
 * same however many parts the work is split into. randomText mixes ASCII runs, Latin runs, cluster
 * pieces, lone surrogate halves and CR LF. sets() supplies named sets, including ones that hold
 * only one half of CR LF or only a base letter and its mark.
 */
#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <string>
#include <vector>

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/CharacterSetFilter.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "tests/Platform/Text/ClusterPieces.h"

namespace {

using platform::CharacterSet;

// The filter as the full walk answers it, one character at a time.
QString walkedFilter(const QString& text, const CharacterSet& set, bool keepMembers) {
    // A character counts as a member only if every scalar in it is in the set; keepMembers picks
    // whether members or non-members are kept.
    return platform::keepingCharactersWhere(
        text, [&](QStringView character) { return set.containsAll(character) == keepMembers; });
}

// The first of each run of characters whose first scalar is in `set`, as the
// full walk answers it.
QString walkedFirstOfRuns(const QString& text, const CharacterSet& set) {
    // previous persists across calls, so this reference gives runs only if the predicate is called
    // once per character in text order.
    bool previous = false;
    return platform::keepingCharactersWhere(text, [&](QStringView character) {
        const bool member = set.contains(platform::firstScalar(character));
        // A member is dropped only right after another member: for members m1 m2, then x, then m3,
        // the result is m1, x, m3, and non-members are always kept.
        const bool keep = !(previous && member);
        previous = member;
        return keep;
    });
}

// Texts of runs of plain ASCII (long enough for whole vector blocks, and
// ending where a combining mark may join their last letter), digits,
// punctuation, runs that mix ASCII with the units below U+0300 that stand
// alone (letters, digits of other kinds, spaces, controls and punctuation
// among them), the cluster pieces next to ASCII, lone surrogate halves and
// CR LF.
QString randomText(std::mt19937& random, int pieces) {
    static const QString kAscii =
        QStringLiteral("The quick, brown fox; 0123456789 jumps!\t(over) \"lazy\" dogs?");
    static const QString kLatin = QString::fromUtf16(
        u"na\u00efve caf\u00e9 7\u00b2 \u00bd\u00a0\u00ab\u00df\u00bb \u00b5\u00ff\u00d7\u0085\u00ad\u00bf"
        u"\u0100\u01c5\u02b0\u02ff 42 \u0660\u00aa\u00b9");
    // A high half alone, a low half alone, and a high half trailing a letter.
    const QString lone[] = {QString(QChar(0xD800)), QString(QChar(0xDC00)),
                            QStringLiteral("x") + QChar(0xDBFF)};
    std::uniform_int_distribution<int> kind(0, 11);
    std::uniform_int_distribution<int> piece(0, int(std::size(clusterpieces::kPieces)) - 1);
    std::uniform_int_distribution<int> runStart(0, int(kAscii.size()) - 1);
    std::uniform_int_distribution<int> runLength(1, 40);
    std::uniform_int_distribution<int> loneHalf(0, 2);
    std::uniform_int_distribution<int> latinStart(0, int(kLatin.size()) - 1);
    QString text;
    for (int i = 0; i < pieces; ++i) {
        // Kinds 6–11 of 12 take an ASCII slice, so about half the pieces are ASCII; 0–1 add
        // cluster pieces, 2 a lone half, 3 CR LF, and 4–5 a Latin slice.
        switch (kind(random)) {
            case 0:
            case 1:
                text += QString::fromUtf8(clusterpieces::kPieces[piece(random)]);
                break;
            case 2:
                text += lone[loneHalf(random)];
                break;
            case 3:
                text += QStringLiteral("\r\n");
                break;
            case 4:
            case 5: {
                const int start = latinStart(random);
                text += QStringView(kLatin).sliced(
                    start, std::min<int>(runLength(random), int(kLatin.size()) - start));
                break;
            }
            default: {
                const int start = runStart(random);
                text += QStringView(kAscii).sliced(
                    start, std::min<int>(runLength(random), int(kAscii.size()) - start));
            }
        }
    }
    return text;
}

struct NamedSet {
    const char* name;
    CharacterSet set;
};

std::vector<NamedSet> sets() {
    return {{"digits", CharacterSet::decimalDigits()},
            {"punctuation", CharacterSet::punctuationCharacters()},
            {"whitespace", CharacterSet::whitespaces()},
            {"newlines", CharacterSet::newlines()},
            {"whitespace and newlines", CharacterSet::whitespacesAndNewlines()},
            {"ascii", CharacterSet::ascii()},
            {"letters", CharacterSet::letters()},
            // CR without LF and LF without CR: CR LF is in neither.
            {"carriage return", CharacterSet::fromCharacters(u"\r")},
            {"line feed", CharacterSet::fromCharacters(u"\n")},
            {"e and its acute", CharacterSet::fromCharacters(u"e\u0301")}};
}

// Piece counts from 0 cover the empty text. Each expected string is computed once and compared for
// 1, 2, 3, 8 and 50 parts, for keeping and for removing.
TEST(FilteredBySet, KeepsWhatTheFullWalkKeepsInAnyNumberOfParts) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> pieces(0, 300);
    const std::vector<NamedSet> all = sets();
    for (int round = 0; round < 200; ++round) {
        const QString text = randomText(random, pieces(random));
        for (const NamedSet& named : all) {
            for (const bool keepMembers : {true, false}) {
                const QString expected = walkedFilter(text, named.set, keepMembers);
                for (const std::size_t parts : {1, 2, 3, 8, 50}) {
                    ASSERT_EQ(platform::filteredBySet(text, named.set, keepMembers, parts), expected)
                        << named.name << (keepMembers ? " kept" : " removed") << " in " << parts
                        << " parts from " << text.toStdString();
                }
            }
            const QString firsts = walkedFirstOfRuns(text, named.set);
            for (const std::size_t parts : {1, 2, 3, 8, 50}) {
                ASSERT_EQ(platform::keepingFirstOfRuns(text, named.set, parts), firsts)
                    << named.name << " runs in " << parts << " parts from " << text.toStdString();
            }
        }
    }
}

TEST(FilteredBySet, FiltersALongTextLikeTheFullWalk) {
    std::mt19937 random(5);
    // 200000 pieces make a text long enough to be split by the default part count.
    const QString text = randomText(random, 200000);
    for (const NamedSet& named : sets()) {
        for (const bool keepMembers : {true, false}) {
            EXPECT_EQ(platform::filteredBySet(text, named.set, keepMembers),
                      walkedFilter(text, named.set, keepMembers))
                << named.name << (keepMembers ? " kept" : " removed");
        }
    }
}

TEST(FilteredBySet, JudgesACharacterWithAllItsScalars) {
    struct Case {
        const char16_t* text;
        const char16_t* digitsKept;
        const char16_t* digitsRemoved;
    };
    const Case cases[] = {
        {u"", u"", u""},
        {u"a1b22c", u"122", u"abc"},
        // A digit with a combining mark is not a digit.
        {u"1\u0301 2", u"2", u"1\u0301 "},
        {u"\r\n3\r", u"3", u"\r\n\r"},
        {u"\U0001D7CE9", u"\U0001D7CE9", u""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(platform::filteredBySet(text, CharacterSet::decimalDigits(), true),
                  QString::fromUtf16(c.digitsKept));
        EXPECT_EQ(platform::filteredBySet(text, CharacterSet::decimalDigits(), false),
                  QString::fromUtf16(c.digitsRemoved));
    }
}

}  // namespace
