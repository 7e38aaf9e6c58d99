#include <gtest/gtest.h>

#include <cstdint>

#include "Platform/Foundation/HugePages.h"
#include "Platform/Text/UninitializedText.h"
#include "tests/support/MappingFlags.h"

namespace {

// Fills `text` with a pattern that shows each unit's offset, as a command
// writes its result once at its final size.
void fill(QString& text) {
    QChar* units = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        units[i] = QChar(char16_t(u'a' + i % 26));
    }
}

QString pattern(qsizetype size) {
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        text.append(QChar(char16_t(u'a' + i % 26)));
    }
    return text;
}

TEST(UninitializedText, ALargeTextStartsOnABlockAdvisedForHugePages) {
    // Three blocks and a half, so the text ends inside a block.
    const qsizetype size = qsizetype(7 * platform::kHugePageSize / 2 / sizeof(char16_t));
    QString text = platform::uninitializedText(size);
    ASSERT_EQ(text.size(), size);
    const auto start = reinterpret_cast<std::uintptr_t>(text.constData());
    EXPECT_EQ(start % platform::kHugePageSize, 0u);
    EXPECT_TRUE(support::advisedForHugePages(text.constData()));
    EXPECT_TRUE(support::advisedForHugePages(text.constData() + size / 2));
    EXPECT_EQ(text.constData()[size], QChar(u'\0'));
    fill(text);
    EXPECT_EQ(text, pattern(size));
}

// The block a long text ends in takes a 2 MiB page like the others, which
// spares hundreds of small faults at the text's end; a short text (a few
// blocks) leaves it to small pages, where a whole block would add much to its
// memory.
TEST(UninitializedText, TheLastBlockOfALongTextIsAdvisedButNotThatOfAShortOne) {
    const qsizetype blockUnits = qsizetype(platform::kHugePageSize / sizeof(char16_t));
    const QString longText = platform::uninitializedText(10 * blockUnits + blockUnits / 2);
    EXPECT_TRUE(support::advisedForHugePages(longText.constData() + longText.size() - 1));
    const QString shortText = platform::uninitializedText(2 * blockUnits + blockUnits / 2);
    EXPECT_TRUE(support::advisedForHugePages(shortText.constData()));
    EXPECT_FALSE(support::advisedForHugePages(shortText.constData() + shortText.size() - 1));
}

// The text starts inside its room, past the allocator's header, and must
// still behave as any other text when it is copied, changed or grown.
TEST(UninitializedText, ALargeTextBehavesAsAnyOtherText) {
    const qsizetype size = qsizetype(5 * platform::kHugePageSize / 2 / sizeof(char16_t));
    QString text = platform::uninitializedText(size);
    fill(text);
    const QString expected = pattern(size);

    QString copy = text;
    copy[0] = u'#';
    EXPECT_EQ(text, expected) << "a copy changed the original";
    EXPECT_EQ(copy.mid(1), expected.mid(1));

    text.append(QStringLiteral("tail"));
    EXPECT_EQ(text, expected + QStringLiteral("tail"));
    text.prepend(QStringLiteral("head"));
    EXPECT_EQ(text, QStringLiteral("head") + expected + QStringLiteral("tail"));
    text.truncate(10);
    EXPECT_EQ(text, u"headabcdef");
    text.squeeze();
    EXPECT_EQ(text, u"headabcdef");
    EXPECT_EQ(text.constData()[text.size()], QChar(u'\0'));
}

// A result appended to its reserved size stays where its room was laid out,
// on 2 MiB pages, and holds what was appended.
TEST(UninitializedText, AReservedTextGrowsInItsRoom) {
    const qsizetype capacity = qsizetype(3 * platform::kHugePageSize / sizeof(char16_t));
    QString text = platform::reservedText(capacity);
    EXPECT_TRUE(text.isEmpty());
    ASSERT_GE(text.capacity(), capacity);
    const QChar* const start = text.constData();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % platform::kHugePageSize, 0u);
    EXPECT_TRUE(support::advisedForHugePages(start));
    const QString piece = pattern(1000);
    while (text.size() + piece.size() <= capacity) {
        text += piece;
    }
    EXPECT_EQ(text.constData(), start) << "the text moved before its room was full";
    EXPECT_EQ(text, piece.repeated(capacity / piece.size()));
}

TEST(UninitializedText, SmallAndEmptyTextsHaveTheirSize) {
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(1000), qsizetype(1) << 20}) {
        QString text = platform::uninitializedText(size);
        ASSERT_EQ(text.size(), size);
        fill(text);
        EXPECT_EQ(text, pattern(size)) << size;
        QString room = platform::reservedText(size);
        EXPECT_TRUE(room.isEmpty());
        EXPECT_GE(room.capacity(), size);
    }
}

}  // namespace
