#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <vector>

#include "Platform/Text/Utf8Slices.h"

namespace {

// Texts of several slices of units of every UTF-8 length, CR LF, pairs and
// unpaired surrogates, with a pair or a lone surrogate put across each slice end.
std::vector<QString> longTexts() {
    const std::vector<QString> pieces = {
        QStringLiteral("abc"),  QStringLiteral("\r\n"), QString::fromUtf8("é"), QString::fromUtf8("€"),
        QString::fromUtf8("😀"), QString(QChar(0xD800)), QString(QChar(0xDC00)), QStringLiteral("z")};
    constexpr qsizetype kSlice = 32768;
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::vector<QString> texts;
    for (int round = 0; round < 24; ++round) {
        QString text;
        while (text.size() < 3 * kSlice + round) {
            text += pieces[pick(random)];
        }
        for (const qsizetype end : {kSlice, 2 * kSlice}) {
            const QString across = round % 2 ? QString::fromUtf8("😀") : QString(QChar(0xD83D)) + QChar('x');
            text.replace(end - 2 + round % 4, 2, across);
        }
        if (round % 3 == 0) {
            text += QChar(0xD83D);  // a pair cut off at the very end
        }
        texts.push_back(text);
    }
    texts.push_back(QString());
    return texts;
}

TEST(Utf8Slices, AddUpToTheWholeTextsUtf8) {
    for (const QString& text : longTexts()) {
        const QByteArray whole = text.toUtf8();
        QByteArray sliced;
        platform::forEachUtf8Slice(text, [&](QByteArrayView bytes) { sliced += bytes; });
        ASSERT_TRUE(sliced == whole) << "text of " << text.size() << " units";
        EXPECT_EQ(platform::utf8Size(text), std::size_t(whole.size()));
    }
}

TEST(Utf8Slices, WriteAndCountTheSameBytesAsToUtf8) {
    for (const QString& text : longTexts()) {
        const QByteArray whole = text.toUtf8();
        QByteArray written(3 * text.size(), Qt::Uninitialized);
        written.truncate(qsizetype(platform::utf8Into(text, written.data())));
        ASSERT_TRUE(written == whole) << "text of " << text.size() << " units";
    }
}

TEST(Utf8Slices, CountLongRunsOfOneWidth) {
    // Runs far longer than a slice of a single UTF-8 length, and one with a
    // unit of each length every block, so every count a block adds is made
    // many thousand times in a row.
    const QString pieces[] = {QStringLiteral("a"), QString::fromUtf8("é"), QString::fromUtf8("€"),
                              QString::fromUtf8("😀"), QString::fromUtf8("ab\r\né€xyz")};
    for (const QString& piece : pieces) {
        const QString text = piece.repeated(400000 / piece.size() + 3);
        EXPECT_EQ(platform::utf8Size(text), std::size_t(text.toUtf8().size())) << text.left(12).toStdString();
    }
}

}  // namespace
