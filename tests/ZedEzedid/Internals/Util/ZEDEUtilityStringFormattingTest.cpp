/*
 * Checks ZEDEUtility's string helpers: splitting a semicolon-separated start string into an app
 * secret and a target token, deriving keys from a token, SHA-256 hex digests, JSON pretty printing
 * and regex masking. Only the masking tests use LoggerFixture, since only they check what is
 * logged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zedezedid::ZEDEUtility;

// One start string and the secret and token expected from it, with nullopt standing for absent.
struct StartStringRow {
    std::optional<std::string> start;
    std::optional<std::string> secret;
    std::optional<std::string> token;
};

TEST(ZEDEUtilityStartString, SplitsTheSecretAndTheTargetToken) {
    // In these rows, empty segments are skipped and other platforms' segments are ignored. A bare
    // segment, or a linux= or appsecret= segment, gives the secret. When two secrets are given, as
    // in appsecret=a;linux=b, the later one is returned, while the first non-empty target= segment
    // is the token.
    const StartStringRow rows[] = {
        {"linux=abc;target=tok-1", "abc", "tok-1"},
        {"target=tok-1", std::nullopt, "tok-1"},
        {"appsecret=xyz", "xyz", std::nullopt},
        {"bare-secret", "bare-secret", std::nullopt},
        {"linux=;linux=second", "second", std::nullopt},
        {"appsecret=a;linux=b", "b", std::nullopt},
        // Another platform's segment is not this platform's secret.
        {"ios=other;appsecret=mine", "mine", std::nullopt},
        {"ios=other;android=more", std::nullopt, std::nullopt},
        {"ios=other;bare", "bare", std::nullopt},
        {";;target=;target=t2;x", "x", "t2"},
        {"", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {"target=a-b;target=c", std::nullopt, "a-b"},
        {"linux=s;ios=o", "s", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start.value_or("(absent)"));
        EXPECT_EQ(ZEDEUtility::appSecretFrom(row.start), row.secret);
        EXPECT_EQ(ZEDEUtility::transmissionTargetTokenFrom(row.start), row.token);
    }
}

// The key is the text before the first dash, or the whole token when there is none, and the
// instrumentation key prefixes it with o:. A leading dash leaves an empty key, which counts as
// none.
TEST(ZEDEUtilityStartString, TargetAndInstrumentationKeysComeFromTheTokenBeforeItsFirstDash) {
    const struct {
        std::optional<std::string> token;
        std::optional<std::string> key;
        std::optional<std::string> iKey;
    } rows[] = {
        {"abc-def-ghi", "abc", "o:abc"},
        {"whole", "whole", "o:whole"},
        {"-starts", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDEUtility::targetKeyFromTargetToken(row.token), row.key);
        EXPECT_EQ(ZEDEUtility::iKeyFromTargetToken(row.token), row.iKey);
    }
}

// The digest covers the UTF-8 bytes of the text and is written in lowercase hex.
TEST(ZEDEUtilitySha256, HashesTheUtf8BytesAsLowercaseHex) {
    EXPECT_EQ(ZEDEUtility::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ZEDEUtility::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // "é" as UTF-8 (c3 a9).
    EXPECT_EQ(ZEDEUtility::sha256("\xc3\xa9"),
              "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
    // The test expects hashing to stop at the first NUL byte, so seven bytes with a NUL at index 3
    // hash like abc.
    EXPECT_EQ(ZEDEUtility::sha256(std::string("abc\0def", 7)), ZEDEUtility::sha256("abc"));
}

// Pretty printing indents by two spaces, keeps keys in input order and leaves the slash unescaped;
// bytes that do not parse as JSON come back unchanged as text.
TEST(ZEDEUtilityPrettyPrint, IndentsJsonAndLeavesOtherBytesAsText) {
    const std::string json = R"({"b":1,"a":"x/y"})";
    EXPECT_EQ(ZEDEUtility::prettyPrintJson(zedezedid::Data(json.begin(), json.end())),
              "{\n  \"b\": 1,\n  \"a\": \"x/y\"\n}");
    const std::string text = "not json";
    EXPECT_EQ(ZEDEUtility::prettyPrintJson(zedezedid::Data(text.begin(), text.end())), "not json");
    EXPECT_EQ(ZEDEUtility::prettyPrintJson(std::nullopt), std::nullopt);
}

class ZEDEUtilityMasking : public zedetest::LoggerFixture {};

// The pattern matches regardless of case, so both Token and token are replaced, and $1 in the
// template reinserts the first group. Nothing is logged on success.
TEST_F(ZEDEUtilityMasking, ReplacesEveryMatchCaseInsensitivelyWithGroupTemplates) {
    EXPECT_EQ(ZEDEUtility::obfuscateString(R"({"Token":"abc","token":"def"})", R"("token":"[^"]*")",
                                           R"("token":"***")"),
              R"({"token":"***","token":"***"})");
    EXPECT_EQ(ZEDEUtility::obfuscateString("key=secret1 KEY=secret2", "(key=)\\w+", "$1***"),
              "key=*** KEY=***");
    EXPECT_EQ(ZEDEUtility::obfuscateString(std::nullopt, "a", "b"), std::nullopt);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ZEDEUtilityMasking, APatternThatDoesNotCompileGivesNothingAndOneError) {
    // Level Error is set so that only the error line is captured; its text names the regex error
    // after U_REGEX_.
    zedezedid::ZEDELogger::setCurrentLogLevel(zedezedid::ZEDELogLevel::Error);
    EXPECT_EQ(ZEDEUtility::obfuscateString("text", "(unclosed", "x"), std::nullopt);
    const auto texts = log.texts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_THAT(texts[0], HasSubstr("ERROR: "));
    EXPECT_THAT(texts[0],
                HasSubstr("Couldn't create regular expression with pattern\"(unclosed\": U_REGEX_"));
}

}  // namespace
