#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "Application/Transforms/LineKeySort.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/Lines.h"
#include "tests/Application/Commands/RandomText.h"
#include "tests/Application/Commands/TextDifference.h"

namespace {

// Pieces of lines that meet every way a merge of sorted runs can go wrong:
// lines that are equal for the sort but differ in their units (case pairs,
// precomposed and decomposed accents), so that lines taken from the wrong
// run in a tie show; long shared beginnings, so that runs differ only past
// the prefixes the merge compares first; non-ASCII on both sides of the
// packing bounds, surrogate pairs and lone surrogates, U+0000 and every
// kind of break.
const std::vector<QString>& pieces() {
    static const std::vector<QString> all{QStringLiteral("a"),
                                          QStringLiteral("A"),
                                          QStringLiteral("b"),
                                          QStringLiteral("abcdefgh"),
                                          QStringLiteral("abcdefghabcdefgh"),
                                          QStringLiteral(" "),
                                          QStringLiteral("\u00e9"),
                                          QStringLiteral("e\u0301"),
                                          QStringLiteral("\u00c9"),
                                          QStringLiteral("\u00df"),
                                          QString(QChar(0x7F)),
                                          QString(QChar(0x80)),
                                          QString(QChar(0x100)),
                                          QStringLiteral("\U0001D11E"),
                                          QString(QChar(0xD800)),
                                          QString(QChar(0xDC00)),
                                          QString(QChar(0)),
                                          QStringLiteral("\r\n"),
                                          QStringLiteral("\n"),
                                          QStringLiteral("\n"),
                                          QStringLiteral("\n"),
                                          QStringLiteral("\u2028")};
    return all;
}

// A text of `lines` lines: random pieces, and about half of the lines drawn
// again from a few dozen earlier ones, so that many keys are equal and their
// copies fall into different runs.
QString randomLines(std::mt19937& random, int lines) {
    std::vector<QString> drawn;
    QString text;
    for (int i = 0; i < lines; ++i) {
        QString line;
        if (drawn.size() > 4 && random() % 2 == 0) {
            line = drawn[random() % drawn.size()];
        } else {
            line = randomtext::joined(random, pieces(), 12);
            if (drawn.size() < 40) {
                drawn.push_back(line);
            }
        }
        text += line;
        text += u'\n';
    }
    if (random() % 2 == 0) {
        text.chop(1);
    }
    return text;
}

// The lines sorted stably by their keys, each line and key copied.
QString referenceSort(const QString& text, bool foldCase, bool descending) {
    std::vector<std::pair<QString, QString>> keyed;
    for (const QString& line : platform::splitAtNewlines(text)) {
        keyed.emplace_back(foldCase ? platform::caseFoldedCanonicalForm(line) : platform::canonicalForm(line),
                           line);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& x, const auto& y) {
        const int order = x.first.compare(y.first);
        return descending ? order > 0 : order < 0;
    });
    QStringList lines;
    for (const auto& [key, line] : keyed) {
        lines.append(line);
    }
    return platform::joinLines(lines);
}

// Sorting in several runs and merging them must give the order of one run
// and of the copying reference, byte for byte, for every number of runs, on
// texts from a few lines (runs of one or two lines, segments left empty) to
// thousands (segments cut between samples).
TEST(SortLinesInRuns, MatchOneRunAndTheReferenceOnRandomLines) {
    std::mt19937 random(2026);
    for (int round = 0; round < 120; ++round) {
        const int lines = round % 3 == 0 ? 3000 : std::uniform_int_distribution<int>(1, 200)(random);
        const QString text = randomLines(random, lines);
        for (const bool foldCase : {false, true}) {
            for (const bool descending : {false, true}) {
                const QString expected = referenceSort(text, foldCase, descending);
                ASSERT_EQ(textdifference::firstDifference(
                              scrivloom::sortLinesByKeyInRuns(text, foldCase, descending, 1), expected),
                          -1)
                    << round << " " << foldCase << descending;
                for (const std::size_t runs : {2, 3, 5, 8, 13}) {
                    ASSERT_EQ(
                        textdifference::firstDifference(
                            scrivloom::sortLinesByKeyInRuns(text, foldCase, descending, runs), expected),
                        -1)
                        << round << " " << foldCase << descending << " in " << runs;
                    ASSERT_EQ(textdifference::firstDifference(
                                  scrivloom::sortLinesByKeyWithWideRecords(text, foldCase, descending, runs),
                                  expected),
                              -1)
                        << round << " " << foldCase << descending << " in " << runs;
                }
            }
        }
    }
}

// The sort of the commands picks its runs by the text's length and the free
// processors: on texts just below and above the length that is sorted in
// several runs, and well above it, its result must be that of one run.
TEST(SortLinesInRuns, CommandSortMatchesOneRunAroundTheThreadingLength) {
    std::mt19937 random(7);
    for (const QString& text : randomtext::textsAroundLength(
             random, qsizetype(2) << 18, [](std::mt19937& r) { return randomLines(r, 500) + u'\n'; })) {
        for (const bool foldCase : {false, true}) {
            for (const bool descending : {false, true}) {
                ASSERT_EQ(textdifference::firstDifference(
                              scrivloom::sortLinesByKey(text, foldCase, descending),
                              scrivloom::sortLinesByKeyInRuns(text, foldCase, descending, 1)),
                          -1)
                    << text.size() << " " << foldCase << descending;
            }
        }
    }
}

}  // namespace
