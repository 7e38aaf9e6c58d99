/*
 * Checks how the chat request and reply types become JSON text and back through json::encode and
 * json::decode, each of which returns either a value or an error. Golden strings fix the exact key
 * names, key order and number format that are written. Decode tables list which JSON shapes must
 * be accepted or refused. Further tests pin down equality of decoded values and the exact role
 * texts. The helpers encoded and replaced fail the test themselves when a step they rely on fails,
 * so a broken input shows up as a failure rather than a crash.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Parley/Chat.h"

namespace {

using namespace parley;

// Records a failure if encoding fails and then returns an empty string, so the caller's comparison
// also fails instead of reading a value that is not there.
std::string encoded(const ChatQuery& query) {
    const auto text = json::encode(query);
    EXPECT_TRUE(text.ok());
    return text.ok() ? text.value() : std::string();
}

TEST(ChatQueryCoding, WritesTheGoldenBodies) {
    // bare leaves every optional field unset; its expected JSON shows that unset optionals are
    // left out, while stream is still written, as false.
    ChatQuery bare;
    bare.model = "gpt-3.5-turbo";
    bare.messages = {{Chat::Role::user, "Hi"}};

    // Copies bare and replaces only messages, so model carries over; the content "  " checks that
    // whitespace-only content is written unchanged.
    ChatQuery wrapper = bare;
    wrapper.messages = {{Chat::Role::system, "You are a helpful assistant"},
                        {Chat::Role::user, "P"},
                        {Chat::Role::user, "  "}};
    wrapper.temperature = 0.7;

    ChatQuery full = bare;
    full.temperature = 1.0;
    full.topP = 0.5;
    full.n = 2;
    // An empty but set stop list must be written as [] rather than dropped, which keeps "set to
    // nothing" apart from "unset".
    full.stop = std::vector<std::string>{};
    full.maxTokens = 64;
    full.presencePenalty = -0.25;
    // A set 0.0 is still written, and written as "0.0" like 1.0 above, not as an integer.
    full.frequencyPenalty = 0.0;
    // The map is written with "50256" first, but the expected text has "11" first: std::map orders
    // its string keys, and "1" sorts before "5".
    full.logitBias = std::map<std::string, std::int64_t>{{"50256", -100}, {"11", 3}};
    full.user = "u-1";
    full.stream = true;

    struct Case {
        const char* name;
        const ChatQuery* query;
        const char* json;
    };
    // In the full case stream comes sixth, after n and before stop, so the writer uses a fixed key
    // order and not the order in which the fields were set.
    const Case cases[] = {
        {"only model and messages", &bare,
         R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":"Hi"}],"stream":false})"},
        {"the wrapper's query", &wrapper,
         R"({"model":"gpt-3.5-turbo","messages":[{"role":"system","content":"You are a helpful assistant"},)"
         R"({"role":"user","content":"P"},{"role":"user","content":"  "}],"temperature":0.7,"stream":false})"},
        {"every field, stream sixth", &full,
         R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":"Hi"}],"temperature":1.0,"top_p":0.5,)"
         R"("n":2,"stream":true,"stop":[],"max_tokens":64,"presence_penalty":-0.25,"frequency_penalty":0.0,)"
         R"("logit_bias":{"11":3,"50256":-100},"user":"u-1"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(*c.query), c.json) << c.name;
    }
}

// NaN and both infinities have no JSON form, so encoding must fail with an EncodingError whose
// codingPath is the JSON key "presence_penalty", not the member name.
TEST(ChatQueryCoding, ANumberThatIsNotFiniteCannotBeWritten) {
    for (const double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        ChatQuery query;
        query.model = "m";
        query.presencePenalty = bad;
        const auto text = json::encode(query);
        ASSERT_FALSE(text.ok());
        ASSERT_TRUE(text.error().is<EncodingError>());
        EXPECT_EQ(text.error().as<EncodingError>()->codingPath, "presence_penalty");
    }
}

TEST(ChatQueryCoding, ReadsWithStreamRequired) {
    // Without "stream" the decode fails, so stream is required on reading even though every
    // optional field may be absent.
    EXPECT_FALSE(json::decode<ChatQuery>(R"({"model":"m","messages":[]})").ok());
    // "top_p":null must read as an unset optional, the same as the absent temperature and
    // logit_bias keys.
    const auto query = json::decode<ChatQuery>(R"({"model":"m","messages":[],"stream":false,"top_p":null})");
    ASSERT_TRUE(query.ok());
    EXPECT_FALSE(query->topP.has_value());
    EXPECT_FALSE(query->temperature.has_value());
    EXPECT_FALSE(query->logitBias.has_value());
}

// A complete chat reply that includes an unknown key "extra"; each decode-table row is made from
// it by a single text replacement.
constexpr const char* kResult =
    R"({"id":"c1","object":"chat.completion","created":1677652288,"model":"gpt-3.5-turbo-0301","extra":true,)"
    R"("choices":[{"index":0,"message":{"role":"assistant","content":"\n\nHello there."},"finish_reason":"stop"}],)"
    R"("usage":{"prompt_tokens":9,"completion_tokens":12,"total_tokens":21}})";

// Replaces only the first occurrence of from; if it is absent, the test fails and the text comes
// back unchanged, so every row must name text that really appears in kResult.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(ChatResultCoding, DecodeTable) {
    struct Case {
        const char* name;
        std::string json;
        bool decodes;
    };
    // Usage may be missing or null, but when present it needs all three counts; roles match
    // case-sensitively; content must be a string; created accepts 1677652288.5 while index refuses
    // 0.5, so created is read as a double and index as an integer.
    const Case cases[] = {
        {"the full answer, unknown keys ignored", kResult, true},
        {"no usage",
         replaced(kResult, R"(,"usage":{"prompt_tokens":9,"completion_tokens":12,"total_tokens":21})", ""),
         true},
        {"usage null",
         replaced(kResult, R"({"prompt_tokens":9,"completion_tokens":12,"total_tokens":21})", "null"), true},
        {"usage without total", replaced(kResult, R"(,"total_tokens":21)", ""), false},
        {"finish reason null", replaced(kResult, R"("stop")", "null"), true},
        {"no choices",
         replaced(kResult,
                  R"([{"index":0,"message":{"role":"assistant","content":"\n\nHello there."},)"
                  R"("finish_reason":"stop"}])",
                  "[]"),
         true},
        {"role with a capital", replaced(kResult, R"("assistant")", R"("Assistant")"), false},
        {"unknown role", replaced(kResult, R"("assistant")", R"("tool")"), false},
        {"content null", replaced(kResult, R"("\n\nHello there.")", "null"), false},
        {"content missing", replaced(kResult, R"(,"content":"\n\nHello there.")", ""), false},
        {"created as text", replaced(kResult, "1677652288", R"("1677652288")"), false},
        {"created fractional", replaced(kResult, "1677652288", "1677652288.5"), true},
        {"index fractional", replaced(kResult, R"("index":0)", R"("index":0.5)"), false},
        {"id missing", replaced(kResult, R"("id":"c1",)", ""), false},
        {"model null", replaced(kResult, R"("gpt-3.5-turbo-0301")", "null"), false},
        {"not an object", "[1,2]", false},
        {"not JSON", "{\"id\":", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const auto result = json::decode<ChatResult>(c.json);
        EXPECT_EQ(result.ok(), c.decodes) << c.name;
    }
}

TEST(ChatResultCoding, ReadsValuesAndWritesThemBack) {
    const auto result = json::decode<ChatResult>(kResult);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->created, 1677652288.0);
    EXPECT_EQ(result->choices.at(0).message.content, "\n\nHello there.");
    EXPECT_EQ(result->choices.at(0).finishReason, "stop");
    // Encoding the decoded value and decoding it again must give an equal value.
    const auto again = json::decode<ChatResult>(json::encode(result.value()).value());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), result.value());

    auto withoutUsage = result.value();
    // Clearing usage makes the value unequal and drops the "usage" key from the written JSON,
    // rather than writing it as null.
    withoutUsage.usage.reset();
    EXPECT_NE(withoutUsage, result.value());
    EXPECT_EQ(json::encode(withoutUsage).value().find("usage"), std::string::npos);
}

TEST(ChatResultCoding, EqualityIsFieldByFieldAndOrdered) {
    const auto base = json::decode<ChatResult>(kResult).value();
    auto twoChoices = base;
    twoChoices.choices.push_back({1, {Chat::Role::assistant, "Other"}, std::nullopt});
    auto swapped = twoChoices;
    std::swap(swapped.choices[0], swapped.choices[1]);
    // choices compare as an ordered sequence, so swapping the two entries breaks equality.
    EXPECT_NE(twoChoices, swapped);

    auto nanCreated = base;
    nanCreated.created = std::nan("");
    // A NaN in created makes a value unequal to itself, which shows that created is compared with
    // double ==.
    EXPECT_NE(nanCreated, nanCreated);

    auto nullReason = json::decode<ChatResult>(replaced(kResult, R"("stop")", "null")).value();
    auto missingReason =
        json::decode<ChatResult>(replaced(kResult, R"(,"finish_reason":"stop")", "")).value();
    // finish_reason written as null and finish_reason left out both decode to an empty optional,
    // so the two values compare equal.
    EXPECT_EQ(nullReason, missingReason);
}

TEST(ChatStreamResultCoding, DecodeTable) {
    // Each row's choice is placed between head and "]}", so it is the only element of choices and
    // at(0) reaches it.
    const std::string head =
        R"({"id":"s","object":"chat.completion.chunk","created":1,"model":"m","choices":[)";
    struct Case {
        const char* name;
        std::string choice;
        bool decodes;
        std::optional<std::string> content;
        std::optional<Chat::Role> role;
    };
    // In a stream chunk, the delta's content and role are each optional and may be null, and an
    // empty delta is allowed; the delta object itself and index are required, and an unknown role
    // still fails.
    const Case cases[] = {
        {"first event carries only a role", R"({"index":0,"delta":{"role":"assistant"}})", true, std::nullopt,
         Chat::Role::assistant},
        {"content only", R"({"index":0,"delta":{"content":"Hel"}})", true, "Hel", std::nullopt},
        {"empty delta", R"({"index":0,"delta":{},"finish_reason":"stop"})", true, std::nullopt, std::nullopt},
        {"nulls in the delta", R"({"index":0,"delta":{"content":null,"role":null}})", true, std::nullopt,
         std::nullopt},
        {"unknown role", R"({"index":0,"delta":{"role":"robot"}})", false, std::nullopt, std::nullopt},
        {"no delta", R"({"index":0})", false, std::nullopt, std::nullopt},
        {"no index", R"({"delta":{}})", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = json::decode<ChatStreamResult>(head + c.choice + "]}");
        // ASSERT stops at the first row whose outcome differs, before at(0) could be called on a
        // failed or empty result.
        ASSERT_EQ(result.ok(), c.decodes) << c.name;
        if (result.ok()) {
            EXPECT_EQ(result->choices.at(0).delta.content, c.content) << c.name;
            EXPECT_EQ(result->choices.at(0).delta.role, c.role) << c.name;
        }
    }
}

// Role texts match exactly and case-sensitively, so "User" and the empty string give no role.
TEST(ChatRole, RawTextsMatchExactly) {
    EXPECT_EQ(roleFromRawValue("system"), Chat::Role::system);
    EXPECT_EQ(roleFromRawValue("assistant"), Chat::Role::assistant);
    EXPECT_EQ(roleFromRawValue("user"), Chat::Role::user);
    EXPECT_EQ(roleFromRawValue("User"), std::nullopt);
    EXPECT_EQ(roleFromRawValue(""), std::nullopt);
    EXPECT_EQ(rawValue(Chat::Role::assistant), "assistant");
}

}  // namespace
