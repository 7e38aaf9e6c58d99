/*
 * Checks JSON coding of the request and reply types for the completions, edits, embeddings,
 * images, moderations, models and audio endpoints, along with API error replies and the messages
 * of the error kinds. Query bodies are compared with golden strings that fix key names, key order
 * and which unset fields are left out. Reply types go through one table of DecodeCase rows, each
 * holding a pointer to a decodes<T> instance, so a single loop can check many types. The remaining
 * tests pin equality of decoded values, the texts of model identifiers, and the strings that
 * Error::localizedDescription returns.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Parley/APIErrorCoding.h"
#include "Parley/Audio.h"
#include "Parley/Completions.h"
#include "Parley/Edits.h"
#include "Parley/Embeddings.h"
#include "Parley/Images.h"
#include "Parley/Model.h"
#include "Parley/Moderations.h"

namespace {

using namespace parley;

// Works like the chat helper for any type that can be encoded: a failed encode records a failure
// and yields an empty string, so the comparison fails too.
template <class T>
std::string encoded(const T& value) {
    const auto text = json::encode(value);
    EXPECT_TRUE(text.ok());
    return text.ok() ? text.value() : std::string();
}

TEST(QueryCoding, WritesTheGoldenBodies) {
    // The designated initializers leave every other member at its default; among the unset fields,
    // only stream is written for completions, as false.
    CompletionsQuery completion{.model = "text-davinci-003", .prompt = "Once"};
    CompletionsQuery fullCompletion = completion;
    fullCompletion.temperature = 0.5;
    fullCompletion.maxTokens = 16;
    fullCompletion.topP = 1.0;
    fullCompletion.frequencyPenalty = 0.1;
    fullCompletion.presencePenalty = 0.2;
    fullCompletion.stop = std::vector<std::string>{};
    fullCompletion.user = "u";

    EditsQuery edit{.model = "code-davinci-edit-001", .instruction = "Fix"};
    EditsQuery fullEdit = edit;
    // An empty input is set and is therefore written as "input":""; the expected body also shows
    // that edits write the camel-case key "topP" and no stream key, unlike completions.
    fullEdit.input = "";
    fullEdit.n = 1;
    fullEdit.temperature = 0.0;
    fullEdit.topP = 0.5;

    // The three file bytes are expected as the text "AQL/"; the reading test turns that same text
    // back into these bytes.
    AudioTranslationQuery translation{.file = {0x01, 0x02, 0xFF}, .fileName = "a.mp3", .model = "whisper-1"};
    translation.temperature = 0.0;

    // The ImagesQuery rows show that n and size are left out when unset and written in order when
    // set; ImagesQuery{"cat", 2, "256x256"} relies on the aggregate order prompt, n, size.
    const std::pair<std::string, std::string> cases[] = {
        {encoded(completion), R"({"model":"text-davinci-003","prompt":"Once","stream":false})"},
        {encoded(fullCompletion),
         R"({"model":"text-davinci-003","prompt":"Once","stream":false,"temperature":0.5,"max_tokens":16,)"
         R"("top_p":1.0,"frequency_penalty":0.1,"presence_penalty":0.2,"stop":[],"user":"u"})"},
        {encoded(edit), R"({"model":"code-davinci-edit-001","instruction":"Fix"})"},
        {encoded(fullEdit),
         R"({"model":"code-davinci-edit-001","input":"","instruction":"Fix","n":1,"temperature":0.0,"topP":0.5})"},
        {encoded(EmbeddingsQuery{"text-embedding-ada-002", ""}),
         R"({"model":"text-embedding-ada-002","input":""})"},
        {encoded(ImagesQuery{.prompt = "cat"}), R"({"prompt":"cat"})"},
        {encoded(ImagesQuery{.prompt = "cat", .n = 2}), R"({"prompt":"cat","n":2})"},
        {encoded(ImagesQuery{"cat", 2, "256x256"}), R"({"prompt":"cat","n":2,"size":"256x256"})"},
        {encoded(ModerationsQuery{.input = "x"}), R"({"input":"x"})"},
        {encoded(ModerationsQuery{"x", "text-moderation-latest"}),
         R"({"input":"x","model":"text-moderation-latest"})"},
        {encoded(ModelQuery{""}), R"({"model":""})"},
        {encoded(translation), R"({"file":"AQL/","fileName":"a.mp3","model":"whisper-1","temperature":0.0})"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST(QueryCoding, ReadsQueriesByTheirOwnKeys) {
    // Reading uses the keys the writer uses, and a completions query without "stream" is refused.
    EXPECT_FALSE(json::decode<CompletionsQuery>(R"({"model":"m","prompt":"p"})").ok());
    // "max_tokens":null gives an unset maxTokens even though "maxTokens":5 is present, because
    // only the snake-case key is read for completions.
    const auto completion = json::decode<CompletionsQuery>(
        R"({"model":"m","prompt":"p","stream":true,"max_tokens":null,"maxTokens":5})");
    ASSERT_TRUE(completion.ok());
    EXPECT_FALSE(completion->maxTokens.has_value());
    EXPECT_TRUE(completion->stream);

    // Edits are the other way round: "top_p" is ignored because edits read "topP", so topP stays
    // unset; "n":null also reads as unset.
    const auto edit = json::decode<EditsQuery>(R"({"model":"m","instruction":"i","top_p":0.5,"n":null})");
    ASSERT_TRUE(edit.ok());
    EXPECT_FALSE(edit->topP.has_value());
    EXPECT_FALSE(edit->n.has_value());
    // instruction is required for edits.
    EXPECT_FALSE(json::decode<EditsQuery>(R"({"model":"m"})").ok());
    // n must be a whole number, so 1.5 is refused rather than truncated.
    EXPECT_FALSE(json::decode<EditsQuery>(R"({"model":"m","instruction":"i","n":1.5})").ok());

    const auto images = json::decode<ImagesQuery>(R"({"prompt":"p","n":null})");
    ASSERT_TRUE(images.ok());
    EXPECT_FALSE(images->n.has_value());
    EXPECT_FALSE(images->size.has_value());
    // prompt is required for images, while n and size may be null or absent.
    EXPECT_FALSE(json::decode<ImagesQuery>(R"({"n":1})").ok());

    // A null model reads as unset, and input is required.
    EXPECT_FALSE(json::decode<ModerationsQuery>(R"({"input":"i","model":null})")->model.has_value());
    EXPECT_FALSE(json::decode<ModerationsQuery>(R"({"model":"m"})").ok());

    const auto audio = json::decode<AudioTranscriptionQuery>(
        R"({"file":"AQL/","fileName":"f","model":"m","language":"de"})");
    ASSERT_TRUE(audio.ok());
    EXPECT_EQ(audio->file, (Bytes{0x01, 0x02, 0xFF}));
    EXPECT_EQ(audio->language, "de");
    // "!!" cannot be turned back into bytes, so a malformed file text fails the whole decode.
    EXPECT_FALSE(json::decode<AudioTranscriptionQuery>(R"({"file":"!!","fileName":"f","model":"m"})").ok());
}

// One row: a type's decoder, a JSON text, and whether it must decode.
struct DecodeCase {
    const char* name;
    // Points to a decodes<T> instance; dropping the result type this way lets rows for different
    // types share one array.
    bool (*decodes)(std::string_view);
    std::string json;
    bool expected;
};

// Keeps only whether decoding succeeded and discards the value or the error.
template <class T>
bool decodes(std::string_view text) {
    return json::decode<T>(text).ok();
}

// All seven categories, keyed by their hyphen and slash names; rows rename or remove one key to
// show that each is required.
const std::string kCategories =
    R"({"hate":false,"hate/threatening":false,"self-harm":false,"sexual":false,"sexual/minors":false,)"
    R"("violence":true,"violence/graphic":false})";
const std::string kScores =
    R"({"hate":0,"hate/threatening":0.1,"self-harm":0.2,"sexual":0.3,"sexual/minors":0.4,"violence":1,)"
    R"("violence/graphic":0.5})";

// Builds a moderation reply with a single result; scoresKey lets a row place the scores under
// another key name.
std::string moderation(const std::string& categories, const std::string& scores,
                       const std::string& scoresKey = "category_scores") {
    return R"({"id":"modr","model":"text-moderation-001","results":[{"categories":)" + categories + R"(,")" +
           scoresKey + R"(":)" + scores + R"(,"flagged":true}]})";
}

TEST(ResultCoding, DecodeTable) {
    // Edits replies ignore unknown id and model keys but need usage; embedding usage may not be
    // null and uses snake-case keys; an image element needs url; a model needs a non-null
    // owned_by; a models list needs object and fully valid elements; audio replies need text,
    // which may be empty.
    const DecodeCase cases[] = {
        {"completion", decodes<CompletionsResult>,
         R"({"id":"c","object":"text_completion","created":1,"model":"m","choices":[{"text":"t","index":0,"finish_reason":null}]})",
         true},
        {"completion usage without completion tokens", decodes<CompletionsResult>,
         R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"total_tokens":2}})",
         false},
        {"completion choice without text", decodes<CompletionsResult>,
         R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0}]})", false},
        {"edit with id and model ignored", decodes<EditsResult>,
         R"({"id":"x","model":"y","object":"edit","created":1,"choices":[{"text":"t","index":0}],)"
         R"("usage":{"prompt_tokens":1,"completion_tokens":1,"total_tokens":2}})",
         true},
        {"edit without usage", decodes<EditsResult>, R"({"object":"edit","created":1,"choices":[]})", false},
        {"embedding", decodes<EmbeddingsResult>,
         R"({"object":"list","data":[{"object":"embedding","embedding":[],"index":0}],"model":"m",)"
         R"("usage":{"prompt_tokens":1,"total_tokens":1}})",
         true},
        {"embedding usage null", decodes<EmbeddingsResult>, R"({"data":[],"model":"m","usage":null})", false},
        {"embedding usage by field name", decodes<EmbeddingsResult>,
         R"({"data":[],"model":"m","usage":{"promptTokens":1,"total_tokens":1}})", false},
        {"embedding index fractional", decodes<EmbeddingsResult>,
         R"({"data":[{"object":"e","embedding":[1],"index":1.5}],"model":"m","usage":{"prompt_tokens":1,"total_tokens":1}})",
         false},
        {"images", decodes<ImagesResult>, R"({"created":1,"data":[]})", true},
        {"images created as text", decodes<ImagesResult>, R"({"created":"1","data":[]})", false},
        {"images element without url", decodes<ImagesResult>, R"({"created":1,"data":[{}]})", false},
        {"moderation", decodes<ModerationsResult>, moderation(kCategories, kScores), true},
        {"moderation no results", decodes<ModerationsResult>, R"({"id":"i","model":"m","results":[]})", true},
        {"moderation category spelt with underscore", decodes<ModerationsResult>,
         moderation(std::string(kCategories).replace(kCategories.find("self-harm"), 9, "self_harm"), kScores),
         false},
        {"moderation score missing", decodes<ModerationsResult>,
         moderation(kCategories,
                    std::string(kScores).replace(kScores.find(R"(,"violence/graphic":0.5)"), 22, "")),
         false},
        {"moderation scores under the field name", decodes<ModerationsResult>,
         moderation(kCategories, kScores, "categoryScores"), false},
        {"model", decodes<ModelResult>, R"({"id":"gpt-4","object":"model","owned_by":"openx","created":5})",
         true},
        {"model owner by field name", decodes<ModelResult>, R"({"id":"a","object":"model","ownedBy":"o"})",
         false},
        {"model owner null", decodes<ModelResult>, R"({"id":"a","object":"model","owned_by":null})", false},
        {"models empty", decodes<ModelsResult>, R"({"data":[],"object":"list"})", true},
        {"models without object", decodes<ModelsResult>, R"({"data":[]})", false},
        {"models with a bad element", decodes<ModelsResult>, R"({"data":[{"id":"a"}],"object":"list"})",
         false},
        {"audio text empty", decodes<AudioTranscriptionResult>, R"({"text":""})", true},
        {"audio without text", decodes<AudioTranslationResult>, R"({"transcript":"x"})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.decodes(c.json), c.expected) << c.name;
    }
}

// Equality compares every field in order, including vectors element by element.
TEST(ResultCoding, EqualityFollowsEveryFieldInOrder) {
    const auto a =
        json::decode<EmbeddingsResult>(
            R"({"data":[{"object":"e","embedding":[1,2],"index":0},{"object":"e","embedding":[3],"index":1}],)"
            R"("model":"m","usage":{"prompt_tokens":1,"total_tokens":1}})")
            .value();
    auto swapped = a;
    std::swap(swapped.data[0], swapped.data[1]);
    // Swapping the two data entries breaks equality, so data compares as an ordered sequence.
    EXPECT_NE(a, swapped);
    auto prefix = a;
    prefix.data[0].embedding.pop_back();
    // An embedding that is a shorter prefix of the other still compares unequal.
    EXPECT_NE(a, prefix);
    // The JSON integers 1 and 2 are read into the vector of doubles as 1.0 and 2.0.
    EXPECT_EQ(a.data[0].embedding, (std::vector<double>{1.0, 2.0}));

    const auto scored = json::decode<ModerationsResult>(moderation(kCategories, kScores)).value();
    // A moderation result survives being encoded and decoded again, so the hyphen and slash
    // category keys are written the same way they are read.
    EXPECT_EQ(json::decode<ModerationsResult>(json::encode(scored).value()).value(), scored);
    EXPECT_EQ(scored.results.at(0).categoryScores.violence, 1.0);
    EXPECT_TRUE(scored.results.at(0).categories.violence);
    auto nanScore = scored;
    nanScore.results[0].categoryScores.hate = std::nan("");
    // A NaN score makes a moderation result unequal to itself, since each score is compared with
    // double ==.
    EXPECT_NE(nanScore, nanScore);

    const auto withReason = json::decode<CompletionsResult>(
        R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"text":"t","index":0,"finish_reason":null}]})");
    const auto withoutReason = json::decode<CompletionsResult>(
        R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"text":"t","index":0}]})");
    // A null finish_reason and a missing finish_reason both decode to an empty optional, so the
    // two completions compare equal.
    EXPECT_EQ(withReason.value(), withoutReason.value());

    AudioTranscriptionQuery q1{.file = {1}, .fileName = "f", .model = "m"};
    auto q2 = q1;
    EXPECT_EQ(q1, q2);
    q2.temperature = std::nan("");
    q1.temperature = std::nan("");
    // Both temperatures are set to NaN, and the queries still compare unequal, because optional
    // doubles are compared with ==.
    EXPECT_NE(q1, q2);
}

TEST(ModelIdentifiers, HoldTheirExactTexts) {
    EXPECT_EQ(model::gpt3_5Turbo, "gpt-3.5-turbo");
    EXPECT_EQ(model::whisper1, "whisper-1");
    // Only the length of this identifier, 29 characters, is checked.
    EXPECT_EQ(model::textSearchBabbageQuery001.size(), 29U);
    EXPECT_EQ(model::codeDavinciEdit001, "code-davinci-edit-001");
    EXPECT_EQ(model::textModeration001, "text-moderation-001");
}

TEST(APIErrorCoding, DecodeTable) {
    struct Case {
        const char* name;
        const char* json;
        bool decodes;
    };
    // The error object needs a string message and type; param and code may be absent or null, but
    // must be strings when present; unknown keys are ignored at both levels; and the fields must
    // sit under the "error" key.
    const Case cases[] = {
        {"message and type only", R"({"error":{"message":"m","type":"t"}})", true},
        {"param and code null", R"({"error":{"message":"m","type":"t","param":null,"code":null}})", true},
        {"extra keys everywhere", R"({"error":{"message":"m","type":"t","x":1},"request":"r"})", true},
        {"numeric code", R"({"error":{"message":"m","type":"t","code":401}})", false},
        {"numeric param", R"({"error":{"message":"m","type":"t","param":1}})", false},
        {"message null", R"({"error":{"message":null,"type":"t"}})", false},
        {"type missing", R"({"error":{"message":"m"}})", false},
        {"no error key", R"({"message":"m","type":"t"})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::decode<APIErrorResponse>(c.json).ok(), c.decodes) << c.name;
    }
    const auto plain = json::decode<APIErrorResponse>(R"({"error":{"message":"m","type":"t"}})").value();
    const auto nulls =
        json::decode<APIErrorResponse>(R"({"error":{"message":"m","type":"t","param":null,"code":null}})")
            .value();
    // A null param and code decode the same as absent ones, so the two responses compare equal.
    EXPECT_EQ(plain, nulls);
    // An Error built from an API error response describes itself with the service's message text.
    EXPECT_EQ(Error(plain).localizedDescription(), "m");
    auto withParam = plain;
    withParam.error.param = "p";
    // Equality includes param, so setting it makes the values differ.
    EXPECT_NE(withParam, plain);
    EXPECT_EQ(
        json::decode<APIErrorResponse>(R"({"error":{"message":"m","type":"t","code":"c"}})")->error.code,
        "c");
}

TEST(ErrorKinds, CompareAndDescribeThemselves) {
    // Errors are equal only when they hold the same kind and the same value; kinds from different
    // enums never match.
    EXPECT_EQ(Error(ParleyError::emptyData), Error(ParleyError::emptyData));
    EXPECT_NE(Error(StreamingError::unknownContent), Error(StreamingError::emptyContent));
    EXPECT_NE(Error(ParleyError::emptyData), Error(StreamingError::unknownContent));
    // ParleyError can be used with std::hash, and equal values give equal hashes.
    EXPECT_EQ(std::hash<ParleyError>{}(ParleyError::emptyData),
              std::hash<ParleyError>{}(ParleyError::emptyData));
    EXPECT_FALSE(Error(ParleyError::emptyData).localizedDescription().empty());
    EXPECT_EQ(
        Error(ParleyError::invalidURL).localizedDescription(),
        "The AI service host is not a valid host name, such as api.example.com or api.example.com:8443.");
    EXPECT_EQ(Error(HttpStatusError{503}).localizedDescription(),
              "The service answered with HTTP status 503.");
    // Transport descriptions depend only on the kind; the extra text "x" does not appear in the
    // message.
    EXPECT_EQ(Error(TransportError{TransportError::Kind::timedOut, "x"}).localizedDescription(),
              "The request timed out.");
    EXPECT_EQ(Error(TransportError{TransportError::Kind::cannotFindHost, "x"}).localizedDescription(),
              "A server with the specified hostname could not be found.");
    // A keyNotFound decoding error has a fixed message that does not name the missing key "id".
    EXPECT_EQ(Error(DecodingError{DecodingError::Kind::keyNotFound, "id", ""}).localizedDescription(),
              "The data couldn't be read because it is missing.");
}

}  // namespace
