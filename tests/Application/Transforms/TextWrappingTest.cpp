// Word wrap takes most lines a run at a time, and character wrap most lines
// of ASCII a line at a time; on random text each must answer exactly what
// taking one character at a time answers.
#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <string>
#include <vector>

#include "Application/Transforms/TextWrapping.h"
#include "Platform/Text/CharacterWalk.h"
#include "tests/Application/Commands/RandomText.h"

namespace {

TEST(WordWrapOnRandomText, AnswersWhatTheCharacterByCharacterWrapAnswers) {
    // Words short and longer than the widths, runs of blanks, every kind of
    // line break (CR LF, lone CR, U+2028), and lines with accents, combining
    // marks, surrogate pairs, wide characters, Hangul jamo, flags and
    // non-ASCII spaces and controls beside plain ones.
    const std::vector<std::string> pieces{"a",
                                          "word",
                                          "longerwordthanwidth",
                                          " ",
                                          " ",
                                          "  ",
                                          "\t",
                                          "\n",
                                          "\n\n",
                                          "\r\n",
                                          "\r",
                                          "\xE2\x80\xA8",
                                          "caf\xC3\xA9",
                                          "e\xCC\x81",
                                          "\xF0\x9F\x98\x80",
                                          "\xE6\x97\xA5\xE6\x9C\xAC",
                                          ".",
                                          "x y z",
                                          "\xC2\xA0",
                                          "\xE3\x80\x80",
                                          "\xE2\x80\x8B",
                                          "\xC2\x85",
                                          "\xE1\x84\x80\xE1\x85\xA1",
                                          "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"};
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> width(1, 24);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = std::uniform_int_distribution<int>(0, 40)(random); i > 0; --i) {
            text += pieces[pick(random)];
        }
        const QString input = QString::fromStdString(text);
        const int w = round % 50 == 0 ? 0 : width(random);
        ASSERT_EQ(scrivloom::wordWrapped(input, w), scrivloom::wordWrappedByCharacters(input, w))
            << "width " << w << ", text: " << text;
    }
}

TEST(WordWrapOnRandomText, TakesLinesThatFitAsTheCharacterByCharacterWrapDoes) {
    // Lines about as long as the width, mostly fitting, that start with blanks
    // after a line broken at a space and hold marks right after blanks, pairs
    // and lone surrogates, so a fitting line is taken whole whatever its
    // units make.
    const std::vector<QString> pieces{QStringLiteral("ab"),           QStringLiteral(" "),
                                      QStringLiteral("\t"),           QString::fromUtf8("\xCC\x81"),
                                      QString::fromUtf8("e\xCC\x81"), QString::fromUtf8("\xF0\x9F\x98\x80"),
                                      QString(QChar(0xD800)),         QString(QChar(0xDC00)),
                                      QString::fromUtf8("\xC2\xA0"),  QStringLiteral("\n"),
                                      QStringLiteral("\r\n"),         QStringLiteral("longword")};
    std::mt19937 random(31);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> width(1, 12);
    for (int round = 0; round < 3000; ++round) {
        QString input;
        for (int i = std::uniform_int_distribution<int>(0, 30)(random); i > 0; --i) {
            input += pieces[pick(random)];
        }
        const int w = width(random);
        ASSERT_EQ(scrivloom::wordWrapped(input, w), scrivloom::wordWrappedByCharacters(input, w))
            << "width " << w << ", text: " << input.toStdString();
    }
}

TEST(WordWrapOnLargeText, AnswersWhatTheCharacterByCharacterWrapAnswers) {
    // Texts large enough to be wrapped in parts at the same time. In some,
    // every line breaks at a space at its very end, so whitespace and breaks
    // are being dropped wherever a part starts, and the next line's leading
    // blanks go too; in others lines of every kind, CR LF, marks and pairs.
    const int width = 16;
    const QString breaksAtItsEnd = QString(width, u'x') + QStringLiteral(" \n  ");
    const QString pieces[] = {QStringLiteral("word "),
                              QStringLiteral("longerwordthanwidth"),
                              QStringLiteral("\r\n"),
                              QStringLiteral("\n\n"),
                              QString::fromUtf8("e\xCC\x81 "),
                              QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QStringLiteral("  "),
                              breaksAtItsEnd};
    std::mt19937 random(55);
    for (int round = 0; round < 6; ++round) {
        QString input;
        while (input.size() < 700000 + round) {
            input += round % 2 == 0 ? breaksAtItsEnd : pieces[random() % std::size(pieces)];
        }
        ASSERT_TRUE(scrivloom::wordWrapped(input, width) == scrivloom::wordWrappedByCharacters(input, width))
            << "round " << round;
    }
}

TEST(CharacterWrapOnRandomText, AnswersWhatCountingEveryCharacterAnswers) {
    std::mt19937 random(17);
    std::uniform_int_distribution<int> width(1, 24);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomtext::text(random, 40);
        const int every = round % 50 == 0 ? 0 : round % 7 == 0 ? 80 : width(random);
        QString expected;
        int onLine = 0;
        platform::forEachCharacter(text, [&](QStringView character) {
            expected += character;
            if (++onLine == std::max(every, 1)) {
                expected += u'\n';
                onLine = 0;
            }
            return true;
        });
        ASSERT_EQ(scrivloom::characterWrapped(text, every), expected)
            << "every " << every << ", text: " << text.toStdString();
    }
}

}  // namespace
