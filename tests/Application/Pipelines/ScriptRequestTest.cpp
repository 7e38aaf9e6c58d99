/*
 * Checks that a script request and a script outcome come back unchanged after being encoded to
 * bytes and decoded again, and that byte strings one or two bytes short or long of a whole message
 * decode to nothing.
 */
#include <gtest/gtest.h>

#include "Application/Pipelines/ScriptRequest.h"

namespace {

using scrivloom::ScriptOutcome;
using scrivloom::ScriptRequest;

// Whatever the texts hold arrives as it was sent, and bytes that are not one
// whole message (a runner ended halfway through its answer) are none.
TEST(ScriptRequest, TextsCrossWholeAndAnythingElseIsNoMessage) {
    // Unpaired UTF-16 halves are not valid text, so they only compare equal after the round trip
    // if the encoding carries the UTF-16 units as they are.
    const QString loneSurrogates = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
    const ScriptRequest sent{QStringLiteral("function pre(t) { return t; }"), QStringLiteral("tidy ☕"),
                             loneSurrogates + QStringLiteral("\r\n𝄞"), std::chrono::milliseconds(1500),
                             128ULL << 20};
    const std::string bytes = scrivloom::encodedRequest(sent);
    const auto received = scrivloom::decodedRequest(bytes);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->source, sent.source);
    EXPECT_EQ(received->scriptName, sent.scriptName);
    EXPECT_EQ(received->text, sent.text);
    EXPECT_EQ(received->timeLimit, sent.timeLimit);
    EXPECT_EQ(received->memoryLimit, sent.memoryLimit);

    for (const ScriptOutcome& outcome :
         {ScriptOutcome{true, loneSurrogates}, ScriptOutcome{false, QString()}}) {
        const std::string answer = scrivloom::encodedOutcome(outcome);
        // The encoded size is predicted from the text's length in UTF-16 units alone: for the
        // failing outcome with an empty text, that is the size for zero units.
        EXPECT_EQ(answer.size(), scrivloom::encodedOutcomeBytes(std::uint64_t(outcome.text.size())));
        const auto decoded = scrivloom::decodedOutcome(answer);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->success, outcome.success);
        EXPECT_EQ(decoded->text, outcome.text);
        // One byte missing, then one byte extra: each must give no outcome rather than a partial
        // or padded one.
        EXPECT_FALSE(scrivloom::decodedOutcome(std::string_view(answer).substr(0, answer.size() - 1)));
        EXPECT_FALSE(scrivloom::decodedOutcome(answer + "x"));
    }
    EXPECT_FALSE(scrivloom::decodedOutcome(""));
    // Both ends of the request are checked too: two bytes cut off, then two bytes added.
    EXPECT_FALSE(scrivloom::decodedRequest(std::string_view(bytes).substr(0, bytes.size() - 2)));
    EXPECT_FALSE(scrivloom::decodedRequest(bytes + "xx"));
}

}  // namespace
