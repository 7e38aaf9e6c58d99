/*
 * Tests reformatJSON, which reads JSON text and writes it again with compact, sorted-key or
 * pretty-printed options, returning nullopt for any text it refuses. It also tests the three JSON
 * commands built on it. Tables pin exact output and refusals. Further cases cover invalid UTF-16,
 * the U+FFFF noncharacter, 64-bit integer limits, the nesting limit, ten-megabyte inputs and
 * seeded random inputs, whose accepted output must reformat to itself. The command tests reset
 * shared command state and expect each command to complete at once.
 */
#include <gtest/gtest.h>

#include <random>

#include "Application/Commands/CommandHistory.h"
#include "Application/Transforms/JSONFormatting.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/ResultText.h"

namespace {

using namespace scrivloom;
using commandcases::q;
using support::shown;

// Keys are out of order at two levels and the spacing is irregular, so each option shows whether
// it keeps key order, sorts keys or re-indents.
const char* const kNested =
    "{\n    \"b\" : [1, 2],\n    \"a\" : {\"y\": true, \"x\": null, \"w\": {\"d\": 1, \"c\": 2}}\n}";

struct Row {
    const char* input;
    // A bitwise OR of JSONWriting flags.
    unsigned options;
    const char* expected;  // null: refused
};

// Pretty printing indents by two spaces and writes ": " after keys, and compact output keeps the
// source key order. An empty array stays "[]" even when pretty-printed, and 1.50 becomes 1.5.
// Escapes, surrogate pairs included, are written as the characters, while \n and \t stay escaped.
// The text refused includes top-level scalars, trailing commas, two values and single quotes.
TEST(ReformatJSON, WritesAFreshSerialisationWithTheRequestedOptions) {
    const Row rows[] = {
        {kNested, JSONWritingCompact, R"({"b":[1,2],"a":{"y":true,"x":null,"w":{"d":1,"c":2}}})"},
        {kNested, JSONWritingSortedKeys, R"({"a":{"w":{"c":2,"d":1},"x":null,"y":true},"b":[1,2]})"},
        {kNested, JSONWritingPrettyPrinted,
         "{\n  \"b\": [\n    1,\n    2\n  ],\n  \"a\": {\n    \"y\": true,\n    \"x\": null,\n    \"w\": {\n"
         "      \"d\": 1,\n      \"c\": 2\n    }\n  }\n}"},
        {kNested, JSONWritingPrettyPrinted | JSONWritingSortedKeys,
         "{\n  \"a\": {\n    \"w\": {\n      \"c\": 2,\n      \"d\": 1\n    },\n    \"x\": null,\n    \"y\": "
         "true\n"
         "  },\n  \"b\": [\n    1,\n    2\n  ]\n}"},
        {"[ ]", JSONWritingPrettyPrinted, "[]"},
        {" [1.50, \"a/b\", \"\\u00e9\\u2713\", \"\\ud83d\\ude00\"] ", JSONWritingCompact,
         "[1.5,\"a/b\",\"é✓\",\"😀\"]"},
        {"[\"line\\nbreak\", \"tab\\t\"]", JSONWritingCompact, "[\"line\\nbreak\",\"tab\\t\"]"},
        // Not an object or array at the top, or not JSON at all.
        {"", JSONWritingCompact, nullptr},
        {"nope", JSONWritingPrettyPrinted, nullptr},
        {"42", JSONWritingCompact, nullptr},
        {"\"text\"", JSONWritingCompact, nullptr},
        {"true", JSONWritingCompact, nullptr},
        {"null", JSONWritingCompact, nullptr},
        {"{\"a\": 1,}", JSONWritingCompact, nullptr},
        {"[1] [2]", JSONWritingCompact, nullptr},
        {"{'a': 1}", JSONWritingCompact, nullptr},
        // An escaped lone surrogate cannot become text.
        {"[\"\\ud800\"]", JSONWritingCompact, nullptr},
    };
    for (const Row& row : rows) {
        const std::optional<QString> result = reformatJSON(q(row.input), row.options);
        if (row.expected) {
            EXPECT_EQ(shown(result), row.expected) << row.input;
        } else {
            EXPECT_EQ(result, std::nullopt) << row.input;
        }
    }
}

TEST(ReformatJSON, RefusesTextThatIsNotValidUnicode) {
    QString text = QStringLiteral("[\"a\"]");
    // A lone low surrogate inserted inside the string makes the QString invalid UTF-16.
    text.insert(2, QChar(0xDC00));
    EXPECT_EQ(reformatJSON(text, JSONWritingCompact), std::nullopt);
}

// U+FFFF must survive whether raw or written as an escape, must not turn into U+FFFD, and must
// give output that reformats to itself under each option.
TEST(ReformatJSON, KeepsTheNoncharacterUFFFFWhetherWrittenOrEscaped) {
    const QString kept = QStringLiteral("[\"x") + QChar(0xFFFF) + QStringLiteral("y\"]");
    for (const QString& input : {kept, QStringLiteral("[\"x\\uffffy\"]")}) {
        for (const unsigned options : {unsigned(JSONWritingCompact), unsigned(JSONWritingPrettyPrinted),
                                       unsigned(JSONWritingSortedKeys)}) {
            const std::optional<QString> once = reformatJSON(input, options);
            ASSERT_TRUE(once.has_value()) << shown(input);
            EXPECT_TRUE(once->contains(QChar(0xFFFF))) << shown(*once);
            EXPECT_FALSE(once->contains(QChar(0xFFFD))) << shown(*once);
            EXPECT_EQ(reformatJSON(*once, options), once) << shown(*once);
        }
    }
}

// 9223372036854775807 and its negative counterpart span the signed 64-bit range, and
// 18446744073709551615 is the unsigned 64-bit maximum. 9007199254740993 is 2^53 + 1, which a
// double cannot hold, so it checks exact integer handling. Each must be written digit for digit.
// One past either limit, or a 30-digit integer, is refused rather than rounded. Numbers with a
// fraction or exponent are written as doubles, for example 1.5e300 as 1.5e+300.
TEST(ReformatJSON, KeepsWholeNumbersExactlyOrRefusesThem) {
    struct Case {
        const char* input;
        const char* expected;  // null: refused
    };
    const Case cases[] = {
        {"[9223372036854775807,-9223372036854775808]", "[9223372036854775807,-9223372036854775808]"},
        {"[18446744073709551615]", "[18446744073709551615]"},
        {"[9007199254740993]", "[9007199254740993]"},
        {"[123456789012345678901234567890]", nullptr},
        {"{\"a\":18446744073709551616}", nullptr},
        {"[-9223372036854775809]", nullptr},
        {"[1.5e300,0.25]", "[1.5e+300,0.25]"},
    };
    for (const Case& c : cases) {
        for (const unsigned options : {unsigned(JSONWritingCompact), unsigned(JSONWritingSortedKeys)}) {
            const auto written = reformatJSON(q(c.input), options);
            if (c.expected == nullptr) {
                EXPECT_EQ(written, std::nullopt) << c.input;
            } else {
                EXPECT_EQ(written, q(c.expected)) << c.input;
            }
        }
    }
}

TEST(ReformatJSON, AcceptsNestingUpToTheLimitAndRefusesDeeper) {
    // For example, nested(3) gives "[[[]]]".
    const auto nested = [](int depth) { return QString(depth, u'[') + QString(depth, u']'); };
    EXPECT_EQ(reformatJSON(nested(kMaximumJSONDepth), JSONWritingCompact), nested(kMaximumJSONDepth));
    EXPECT_EQ(reformatJSON(nested(kMaximumJSONDepth + 1), JSONWritingCompact), std::nullopt);
    // Brackets inside strings do not count.
    const QString quoted =
        QStringLiteral("[\"") + QString(kMaximumJSONDepth * 2, u'[') + QStringLiteral("\\\"\"]");
    // The string holds 2 * kMaximumJSONDepth open brackets and an escaped quote, and it is written
    // back unchanged.
    EXPECT_EQ(reformatJSON(quoted, JSONWritingCompact), quoted);
}

// 10 * 1024 * 1024 = 10,485,760 open brackets are far past the nesting limit. The second input is
// a long array left open after a trailing comma. Chopping the comma and adding "]" makes it valid,
// and then it must be accepted.
TEST(ReformatJSON, RefusesTenMegabytesOfMalformedInputWithoutHarm) {
    const QString deep(10 * 1024 * 1024, u'[');
    EXPECT_EQ(reformatJSON(deep, JSONWritingPrettyPrinted), std::nullopt);
    QString truncated = QStringLiteral("[");
    const QString element = QStringLiteral("{\"key\": [1, 2.5, \"value\", null, true]},");
    while (truncated.size() < 10 * 1024 * 1024) {
        truncated += element;
    }
    EXPECT_EQ(reformatJSON(truncated, JSONWritingSortedKeys), std::nullopt);
    truncated.chop(1);
    truncated += u']';
    const std::optional<QString> whole = reformatJSON(truncated, JSONWritingCompact);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->startsWith(QStringLiteral("[{\"key\":[1,2.5,\"value\",null,true]},")));
}

// Each round starts an array, or an object with the key "k", and appends up to 200 units. Every
// third round the units are any UTF-16 unit, lone surrogates included, and otherwise they come
// from JSON-like characters. Every fifth round closes the value.
TEST(ReformatJSON, RandomInputIsRefusedOrWrittenInAStableForm) {
    std::mt19937 random(42);
    const QString alphabet = QStringLiteral("[]{}\",:0123456789.eE+-truefalsn \\u\n");
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    std::uniform_int_distribution<int> length(0, 200);
    int accepted = 0;
    for (int round = 0; round < 2000; ++round) {
        QString input = round % 2 ? QStringLiteral("[") : QStringLiteral("{\"k\":");
        const int size = length(random);
        for (int i = 0; i < size; ++i) {
            input += round % 3 == 0 ? QChar(static_cast<char16_t>(unit(random))) : alphabet[pick(random)];
        }
        if (round % 5 == 0) {
            input += round % 2 ? QStringLiteral("]") : QStringLiteral("}");
        }
        const std::optional<QString> written = reformatJSON(input, JSONWritingCompact);
        if (written) {
            ++accepted;
            // What was written is JSON that reads back to the same form.
            EXPECT_EQ(reformatJSON(*written, JSONWritingCompact), written) << input.toStdString();
        }
    }
    // Some random inputs must be refused, which shows the refusal path is reached.
    EXPECT_LT(accepted, 2000);
}

class JSONCommandRuns : public ::testing::Test {
protected:
    void SetUp() override { support::resetCommandState(); }
};

// Format pretty-prints in source order, Sort Keys pretty-prints with sorted keys and Minimize
// writes compact output.
TEST_F(JSONCommandRuns, EachCommandHasItsTitleAndCompletesAtOnce) {
    using commandcases::maker;
    const char* const input = "{ \"b\": 1, \"a\": [2] }";
    const commandcases::Case cases[] = {
        {commandcases::fromTable("ZJSONFormat"), "JSON Format", input,
         "{\n  \"b\": 1,\n  \"a\": [\n    2\n  ]\n}"},
        {commandcases::fromTable("ZJSONSortKeys"), "JSON Sort Keys", input,
         "{\n  \"a\": [\n    2\n  ],\n  \"b\": 1\n}"},
        {commandcases::fromTable("ZJSONMinimize"), "JSON Minimize", input, "{\"b\":1,\"a\":[2]}"},
    };
    for (const auto& c : cases) {
        commandcases::expectImmediateRun(c);
    }
}

// Empty text, a plain word and a top-level number each end in one completion call with failure and
// no text.
TEST_F(JSONCommandRuns, TextThatIsNotJSONCompletesWithNoTextAndFailure) {
    for (const char* input : {"", "nope", "12"}) {
        const auto madeCommand = commandcases::fromTable("ZJSONFormat")();
        scrivloom::Command& command = *madeCommand;
        command.text = q(input);
        const auto result = support::runCommand(command);
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.success) << input;
        EXPECT_EQ(result.text, std::nullopt);
    }
}

// A run started with a null completion must still be recorded in commandHistory.
TEST_F(JSONCommandRuns, RunsWithoutACompletionAndStillRecordsTheRun) {
    const auto madeCommand = commandcases::fromTable("ZJSONMinimize")();
    scrivloom::Command& command = *madeCommand;
    command.text = q("[1]");
    support::startRun(command, nullptr);
    EXPECT_FALSE(commandHistory().empty());
}

}  // namespace
