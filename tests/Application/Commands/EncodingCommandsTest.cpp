#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "Application/Commands/EncodingCommands.h"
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
        {maker<ZBase64Encode>(), "Base64 Encode", "ab", "YWI="},
        {maker<ZBase64Decode>(), "Base64 Decode", "YWI=", "ab"},
        {maker<ZURLEncode>(), "URL Encode", "a b", "%61%20%62"},
        {maker<ZURLDecode>(), "URL Decode", "%E2%9C%93", "✓"},
    };
    for (const auto& c : cases) {
        commandcases::expectInMemoryRun(c);
    }
}

TEST_F(EncodingCommandRuns, InputThatDoesNotDecodeCompletesWithNoTextAndFailure) {
    using commandcases::maker;
    const std::pair<commandcases::Make, const char*> cases[] = {
        {maker<ZBase64Decode>(), "YWI"},
        {maker<ZBase64Decode>(), "/w=="},
        {maker<ZURLDecode>(), "%zz"},
        {maker<ZURLDecode>(), "%FF"},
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
    for (const auto& make : {maker<ZBase64Encode>(), maker<ZURLEncode>()}) {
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

}  // namespace
