#include <gtest/gtest.h>

#include <QString>
#include <QStringDecoder>
#include <iterator>
#include <random>
#include <string>

#include "Platform/Text/Utf8.h"
#include "tests/support/ResidentPages.h"

namespace {

// Well-formed exactly when the lenient conversion to UTF-8 and back gives the
// text again: it turns every unpaired surrogate into U+FFFD.
bool roundTrips(const QString& text) {
    return QString::fromUtf8(text.toUtf8()) == text;
}

// Whatever room a decoded text was given and did not fill (one unit a byte
// is room for any text; one of longer characters fills a part of it) holds
// no memory.
TEST(Utf8, TheRoomADecodedTextDidNotFillIsNotResident) {
    // Three bytes a character: the text fills a third of its room.
    const QByteArray bytes = QString(4 << 20, QChar(0x65E5)).toUtf8();
    const std::optional<QString> text = platform::decodedUtf8(bytes);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->size(), 4 << 20);
    ASSERT_GE(text->data_ptr().freeSpaceAtEnd(), 4 << 20);
    EXPECT_EQ(support::residentPages(text->constData() + text->size(),
                                     text->constData() + text->size() + text->data_ptr().freeSpaceAtEnd()),
              0u);
}

TEST(Utf8, WellFormedUtf16MeansNoUnpairedSurrogateOnRandomText) {
    // Surrogates alone, paired and reversed, among plain units, so they fall
    // at every offset of an eight-unit block and straddle two blocks.
    const char16_t pieces[] = {u'a',      u'\u00e9', u'\uffff', u'\ud7ff', u'\ue000',
                               u'\xd800', u'\xdbff', u'\xdc00', u'\xdfff'};
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> run(0, 12);
    int wellFormed = 0;
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int i = std::uniform_int_distribution<int>(0, 6)(random); i > 0; --i) {
            text += QString(run(random), u'x');
            text += QChar(pieces[pick(random)]);
            if (round % 2 == 0) {
                // Mostly pairs on even rounds, so well-formed texts with
                // surrogates come up often too.
                text += QStringLiteral("\U0001F600");
            }
        }
        const bool expected = roundTrips(text);
        wellFormed += expected;
        ASSERT_EQ(platform::isWellFormedUtf16(text), expected) << text.size();
        ASSERT_EQ(platform::encodedUtf8(text).has_value(), expected);
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(wellFormed, 200);
    EXPECT_LT(wellFormed, 1800);
}

// The general decoder that the fast one must agree with: the text, or
// nothing where it reports an error.
std::optional<QString> decodedByQt(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

TEST(Utf8, DecodingAgreesWithTheGeneralDecoderOnRandomBytes) {
    // Valid sequences of every length (a pair among them), line ends, a mark,
    // and broken ones: lone continuations, overlong forms, surrogates, scalars
    // past U+10FFFF, bytes that never start one and sequences cut short.
    const std::string valid[] = {"\r\n",
                                 "\n",
                                 "\t",
                                 "\xc3\xaf",
                                 "\xdf\xbf",
                                 "\xe2\x82\xac",
                                 "\xef\xbb\xbf",
                                 "\xed\x9f\xbf",
                                 "\xee\x80\x80",
                                 "\xef\xbf\xbf",
                                 "\xf0\x9f\x98\x80",
                                 "\xf4\x8f\xbf\xbf",
                                 "\xf0\x90\x80\x80",
                                 "\xe0\xa0\x80"};
    const std::string broken[] = {
        "\x80",         "\xbf",         "\xc0\xaf",         "\xc1\xbf",         "\xe0\x9f\xbf",
        "\xed\xa0\x80", "\xed\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
        "\xff",         "\xc3",         "\xe2\x82",         "\xf0\x9f\x98",     "\xe2\x28\xa1",
        "\xc3\x28"};
    std::mt19937 random(29);
    std::uniform_int_distribution<int> run(0, 40);
    std::uniform_int_distribution<std::size_t> pickValid(0, std::size(valid) - 1);
    std::uniform_int_distribution<std::size_t> pickBroken(0, std::size(broken) - 1);
    int decoded = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string bytes;
        for (int i = std::uniform_int_distribution<int>(0, 8)(random); i > 0; --i) {
            bytes += std::string(std::size_t(run(random)), char('a' + i));
            bytes += valid[pickValid(random)];
            // One round in four breaks the text somewhere, often at its end.
            if (round % 4 == 0 && i == 1) {
                bytes += broken[pickBroken(random)];
            }
        }
        const std::optional<QString> expected = decodedByQt(bytes);
        std::u16string room(bytes.size(), u'?');
        const std::optional<qsizetype> units =
            platform::utf8DecodedInto(QByteArrayView(bytes.data(), qsizetype(bytes.size())), room.data());
        ASSERT_EQ(units.has_value(), expected.has_value()) << round;
        ASSERT_EQ(platform::decodedUtf8(QByteArrayView(bytes.data(), qsizetype(bytes.size()))), expected);
        if (expected) {
            ++decoded;
            ASSERT_EQ(QStringView(room.data(), *units), *expected) << round;
        }
    }
    EXPECT_GT(decoded, 2500);
    EXPECT_LT(decoded, 3900);
}

}  // namespace
