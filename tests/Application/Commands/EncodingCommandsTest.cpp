#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Application/Transforms/TextEncodings.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Text/Utf8.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/ResultText.h"

namespace {

using namespace scrivloom;
using commandcases::q;
using support::shown;

struct Row {
    const char* input;
    const char* expected;  // null: does not decode
};

TEST(Base64Encode, EncodesTheUtf8BytesOnOneLineWithPadding) {
    const Row rows[] = {{"", ""},      {"a", "YQ=="},    {"ab", "YWI="},   {"abc", "YWJj"},
                        {"✓", "4pyT"}, {"a\nb", "YQpi"}, {"?\?>", "Pz8+"}, {"\xF0\x9F\x98\x80", "8J+YgA=="}};
    for (const Row& row : rows) {
        EXPECT_EQ(base64Encoded(q(row.input)), q(row.expected)) << row.input;
    }
    // Long input stays on one line.
    EXPECT_FALSE(base64Encoded(QString(1000, u'x')).contains(u'\n'));
}

// The whole text's UTF-8 encoded at once: what the sliced encoding must equal.
QString base64OfWholeUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return QString::fromStdString(platform::Base64::encode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))));
}

TEST(Base64Encode, EncodesLongTextsAsTheirWholeUtf8) {
    // Units of every UTF-8 length, CR LF, pairs and unpaired surrogates; the
    // texts run over several slices of 32 768 units, and the special units
    // placed just around slice ends cut a pair or a group of three bytes there.
    const std::vector<QString> pieces = {
        q("abc"), q("\r\n"), q("é"), q("€"), q("😀"), QString(QChar(0xD800)), QString(QChar(0xDC00)), q("z")};
    std::mt19937 random(4242);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    constexpr qsizetype kSlice = 32768;
    for (int round = 0; round < 30; ++round) {
        QString text;
        while (text.size() < 3 * kSlice + round) {
            text += pieces[pick(random)];
        }
        for (const qsizetype end : {kSlice, 2 * kSlice}) {
            const qsizetype at = end - 2 + round % 4;
            text.replace(at, 2, pieces[std::size_t(round) % pieces.size()].left(2).leftJustified(2, u'x'));
        }
        if (round % 5 == 0) {
            text += QChar(0xD83D);  // a pair cut off at the very end
        }
        ASSERT_EQ(base64Encoded(text), base64OfWholeUtf8(text)) << "round " << round;
    }
}

TEST(Base64Decode, AcceptsOnlyStrictBase64OfUtf8Text) {
    const Row rows[] = {
        {"", ""},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"4pyT", "✓"},
        {"Pz8+", "?\?>"},
        {"YQ", nullptr},      // padding left out
        {"YW\nI=", nullptr},  // broken over lines
        {"YWI= ", nullptr},   // white space
        {"Y===", nullptr},    // too much padding
        {"=YQ=", nullptr},    // padding not at the end
        {"YQ=a", nullptr},    // data after padding
        {"YW-_", nullptr},    // URL-safe alphabet
        {"/w==", nullptr},    // the byte 0xFF is not UTF-8
        {"4pw=", nullptr},    // a UTF-8 sequence cut off
    };
    for (const Row& row : rows) {
        const std::optional<QString> decoded = base64Decoded(q(row.input));
        EXPECT_EQ(shown(decoded), row.expected ? row.expected : "(nothing)") << row.input;
    }
}

TEST(Base64Decode, GivesBackWhatEncodeMade) {
    for (const char* text : {"", "x", "Hello, World!\r\n", "Grüße ✓ \xF0\x9F\x98\x80",
                             "\xEF\xBB\xBF"
                             "bom"}) {
        EXPECT_EQ(base64Decoded(base64Encoded(q(text))), q(text)) << text;
    }
}

// The whole text's bytes decoded at once, then their UTF-8: what the sliced
// decoding must equal.
std::optional<QString> decodedWhole(const QString& text) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    std::size_t(text.size()));
    std::vector<std::uint8_t> bytes(platform::Base64::strictDecodedCapacity(units.size()));
    const std::optional<std::size_t> got = platform::Base64::decodeStrictInto(units, bytes.data());
    if (!got) {
        return std::nullopt;
    }
    return platform::decodedUtf8(
        QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(*got)));
}

TEST(Base64Decode, DecodesLongTextsAsTheirWholeBytes) {
    // Bytes of every UTF-8 length, CR LF, a byte-order mark and now and then
    // bytes that are not UTF-8, over several slices of 65 536 characters
    // (49 152 bytes); a four-byte sequence is put across each slice end at
    // every shift, and some rounds spoil a later slice with padding at its
    // end, padding inside or a character outside the alphabet.
    const std::vector<std::string> pieces = {
        "abc", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "z"};
    const std::vector<std::string> broken = {"\xFF", "\x80", "\xE2\x9C", "\xED\xA0\x80"};
    constexpr std::size_t kSliceBytes = 49152;
    constexpr qsizetype kSliceUnits = 65536;
    std::mt19937 random(777);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    int decodedRounds = 0;
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        const std::size_t across[] = {kSliceBytes - 3 + std::size_t(round) % 4,
                                      2 * kSliceBytes - 3 + std::size_t(round) % 4};
        std::size_t next = 0;
        while (bytes.size() < 3 * kSliceBytes + std::size_t(round)) {
            // No piece is longer than eight bytes, so none passes the place.
            if (next < std::size(across) && bytes.size() + 8 > across[next]) {
                bytes.append(across[next++] - bytes.size(), 'x');
                bytes += "\xF0\x9F\x98\x80";
            }
            bytes += pieces[pick(random)];
            if (round % 8 == 7 && random() % 20000 == 0) {
                bytes += broken[random() % broken.size()];
            }
        }
        if (round % 10 == 9) {
            bytes += "\xE2\x82";  // a sequence cut off at the very end
        }
        QString text = QString::fromStdString(platform::Base64::encode(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
        switch (round % 8) {
            case 1:
                text[3 * kSliceUnits - 1] = u'=';
                break;
            case 2:
                text.replace(3 * kSliceUnits - 2, 2, QStringLiteral("=="));
                break;
            case 3:
                text[2 * kSliceUnits + 5] = u'=';
                break;
            case 4:
                text[kSliceUnits + 17] = QChar(0x00E9);
                break;
            default:
                break;
        }
        const std::optional<QString> expected = decodedWhole(text);
        decodedRounds += expected.has_value();
        ASSERT_EQ(base64Decoded(text), expected) << "round " << round;
    }
    // Both answers came up.
    EXPECT_GT(decodedRounds, 10);
    EXPECT_LT(decodedRounds, 35);
}

// Texts long enough to be decoded in parts at the same time, dense with
// sequences of every length so that wherever a part ends it cuts one (a few
// bytes put first move the cuts through every byte of them); some rounds
// spoil the bytes or the Base64 at a random place or leave a sequence cut
// off at the very end.
TEST(Base64Decode, DecodesTextsInPartsAsTheirWholeBytes) {
    const std::vector<std::string> pieces = {
        "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\r\n"};
    const std::vector<std::string> broken = {"\xFF", "\x80", "\xE2\x9C", "\xED\xA0\x80", "\xF0\x9F\x98"};
    std::mt19937 random(2026);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    int decodedRounds = 0;
    for (int round = 0; round < 24; ++round) {
        std::string bytes(std::size_t(round % 4), 'x');
        while (bytes.size() < 450000 + std::size_t(round)) {
            bytes += pieces[pick(random)];
        }
        if (round % 6 == 1) {
            bytes.insert(random() % bytes.size(), broken[random() % broken.size()]);
        }
        if (round % 6 == 2) {
            bytes += "\xE2\x82";
        }
        QString text = QString::fromStdString(platform::Base64::encode(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
        const qsizetype at = qsizetype(random() % std::size_t(text.size() - 4));
        if (round % 6 == 3) {
            text[at] = u'=';
        } else if (round % 6 == 4) {
            text[at] = QChar(0x00E9);
        }
        ASSERT_GE(text.size(), qsizetype(1) << 19);
        const std::optional<QString> expected = decodedWhole(text);
        decodedRounds += expected.has_value();
        ASSERT_EQ(base64Decoded(text), expected) << "round " << round;
    }
    // Both answers came up.
    EXPECT_GT(decodedRounds, 6);
    EXPECT_LT(decodedRounds, 20);
}

TEST(URLEncode, EncodesEveryByteIncludingLettersAndDigits) {
    const Row rows[] = {{"a b", "%61%20%62"}, {"✓", "%E2%9C%93"}, {"", ""}, {"Z9-~", "%5A%39%2D%7E"}};
    for (const Row& row : rows) {
        EXPECT_EQ(percentEncodedEveryByte(q(row.input)), q(row.expected)) << row.input;
    }
}

TEST(URLDecode, ReplacesEscapesAndRefusesMalformedOnes) {
    const Row rows[] = {
        {"%E2%9C%93", "✓"},   {"%e2%9c%93", "✓"}, {"a%20b+c", "a b+c"}, {"plain ✓", "plain ✓"},
        {"%61%20%62", "a b"}, {"", ""},           {"%zz", nullptr},     {"%4", nullptr},
        {"100%", nullptr},    {"%G1", nullptr},   {"%FF", nullptr},  // not UTF-8
        {"%E2%9C", nullptr},                                         // a sequence cut off
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shown(percentDecoded(q(row.input))), row.expected ? row.expected : "(nothing)")
            << row.input;
    }
}

TEST(URLDecode, GivesBackWhatEncodeMade) {
    for (const char* text : {"", "a b&c=d/e?f#g", "Grüße ✓ \xF0\x9F\x98\x80", "%41"}) {
        EXPECT_EQ(percentDecoded(percentEncodedEveryByte(q(text))), q(text)) << text;
    }
}

TEST(Decoders, NeverProduceBrokenTextFromRandomInput) {
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    std::uniform_int_distribution<int> ascii(0, 127);
    std::uniform_int_distribution<int> length(0, 300);
    for (int round = 0; round < 400; ++round) {
        QString anyUnits;
        QString asciiText;
        const int size = length(random);
        for (int i = 0; i < size; ++i) {
            anyUnits += QChar(static_cast<char16_t>(unit(random)));
            asciiText += QChar(static_cast<char16_t>(
                round % 2 ? ascii(random) : "%0123456789ABCDEFabcdef+/="[ascii(random) % 26]));
        }
        for (const QString& input : {anyUnits, asciiText}) {
            for (const auto& decoded : {base64Decoded(input), percentDecoded(input)}) {
                if (decoded) {
                    EXPECT_TRUE(platform::encodedUtf8(*decoded).has_value());
                }
            }
        }
    }
}

class EncodingCommandRuns : public ::testing::Test {
protected:
    void SetUp() override { support::resetCommandState(); }
};

TEST_F(EncodingCommandRuns, EachCommandHasItsTitleAndCompletesAtOnce) {
    using commandcases::maker;
    const commandcases::Case cases[] = {
        {commandcases::fromTable("ZBase64Encode"), "Base64 Encode", "ab", "YWI="},
        {commandcases::fromTable("ZBase64Decode"), "Base64 Decode", "YWI=", "ab"},
        {commandcases::fromTable("ZURLEncode"), "URL Encode", "a b", "%61%20%62"},
        {commandcases::fromTable("ZURLDecode"), "URL Decode", "%E2%9C%93", "✓"},
    };
    for (const auto& c : cases) {
        commandcases::expectInMemoryRun(c);
    }
}

TEST_F(EncodingCommandRuns, InputThatDoesNotDecodeCompletesWithNoTextAndFailure) {
    using commandcases::maker;
    const std::pair<commandcases::Make, const char*> cases[] = {
        {commandcases::fromTable("ZBase64Decode"), "YWI"},
        {commandcases::fromTable("ZBase64Decode"), "/w=="},
        {commandcases::fromTable("ZURLDecode"), "%zz"},
        {commandcases::fromTable("ZURLDecode"), "%FF"},
    };
    for (const auto& [make, input] : cases) {
        auto command = make();
        command->text = q(input);
        support::PendingRun run(*command);
        EXPECT_EQ(run.result().calls, 1) << input;
        const auto result = run.wait();
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.success) << input;
        EXPECT_EQ(result.text, std::nullopt);
    }
}

TEST_F(EncodingCommandRuns, TextWithoutAUtf8FormFailsInsteadOfEncodingReplacementCharacters) {
    using commandcases::maker;
    const QString loneHigh = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const QString loneLow = QString(QChar(0xDC00));
    for (const auto& make :
         {commandcases::fromTable("ZBase64Encode"), commandcases::fromTable("ZURLEncode")}) {
        for (const QString& input : {loneHigh, loneLow}) {
            auto command = make();
            command->text = input;
            const auto result = support::runCommand(*command);
            EXPECT_EQ(result.calls, 1) << command->name().toStdString();
            EXPECT_FALSE(result.success) << command->name().toStdString();
            EXPECT_EQ(result.text, std::nullopt);
        }
    }
}

TEST_F(EncodingCommandRuns, Base64EncodeOfALargeTextIsItsWholeUtf8Encoded) {
    // Texts large enough to be encoded in parts at the same time, of units of
    // every UTF-8 length and pairs, at lengths that put the parts' ends at
    // every offset of a group of three bytes and across pairs; in some rounds
    // an unpaired surrogate in a later part makes the run fail, while
    // base64Encoded() encodes it as "?" like the whole text's UTF-8.
    const std::vector<QString> pieces = {q("abc"), q("\r\n"), q("é"), q("€"), q("😀"), q("z")};
    std::mt19937 random(1234);
    for (int round = 0; round < 8; ++round) {
        QString text;
        while (text.size() < 600000 + round * 7) {
            text += pieces[random() % pieces.size()];
        }
        const bool lone = round % 4 == 3;
        if (lone) {
            text.insert(text.size() - 1000 * round, QChar(0xDC00));
        }
        const QString whole = base64OfWholeUtf8(text);
        ASSERT_TRUE(base64Encoded(text) == whole) << "round " << round;
        const auto madeCommand = commandcases::fromTable("ZBase64Encode")();
        scrivloom::Command& command = *madeCommand;
        command.text = text;
        const auto result = support::runCommand(command);
        EXPECT_EQ(result.success, !lone) << "round " << round;
        EXPECT_TRUE(result.text == (lone ? std::nullopt : std::optional(whole))) << "round " << round;
    }
}

}  // namespace
