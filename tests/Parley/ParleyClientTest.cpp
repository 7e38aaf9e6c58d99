/*
 * Drives the Parley client end to end against a LocalChatService, which serves fixed answers per
 * path and records each request it receives. Each test registers answers, calls one client
 * endpoint with a Captured completion, and reads the Result back through get. It then checks the
 * decoded value or the error, and the method, target, headers and body the server recorded.
 * Together the tests fix how failures are sorted: a service error object, an HTTP error status, a
 * decoding error, empty data, an encoding error, an invalid URL, and transport errors such as a
 * rejected certificate or a lost connection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "Parley/Parley.h"
#include "tests/support/LocalChatService.h"

namespace {

using namespace parley;
using parley::testing::Captured;
using parley::testing::LocalChatService;
using support::LocalHttpServer;

// Shared chat query for these tests. Its order of fields (model, messages, temperature 0.7) is the
// order the first test expects in the request body, which then gets "stream":false appended.
ChatQuery helloQuery() {
    ChatQuery query;
    query.model = model::gpt3_5Turbo;
    query.messages = {{Chat::Role::system, "You are a helpful assistant"}, {Chat::Role::user, "Hello"}};
    query.temperature = 0.7;
    return query;
}

// Service error body whose param is JSON null and whose code is a string. The tests expect param
// to decode as std::nullopt and message to become the localized description.
constexpr const char* kUnauthorized =
    R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error","param":null,"code":"invalid_api_key"}})";

// Checks both directions of one chat call: the answer built by chatAnswer is decoded into one
// assistant choice with created and usage, and the recorded request is a POST with bearer auth and
// a JSON content type. With no organization configured, the recorded Parley-Organization header
// compares equal to the empty string.
TEST(ParleyClient, ChatSendsTheQueryWithTheServiceHeadersAndDecodesTheAnswer) {
    LocalChatService service;
    service.answer("/v1/chat/completions", 200, parley::testing::chatAnswer("Hi there"));
    Captured<ChatResult> captured;
    service.client()->chats(helloQuery(), captured.completion());
    const auto result = captured.get();
    ASSERT_TRUE(result.ok()) << result.error().localizedDescription();
    ASSERT_EQ(result->choices.size(), 1U);
    EXPECT_EQ(result->choices[0].message, (Chat{Chat::Role::assistant, "Hi there"}));
    EXPECT_EQ(result->created, 1700000000.0);
    ASSERT_TRUE(result->usage.has_value());
    EXPECT_EQ(result->usage->totalTokens, 21);

    const auto requests = service.server().requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/v1/chat/completions");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test-secret");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Parley-Organization"), "");
    // The body is compared byte for byte, so key order, the number text 0.7 and the trailing
    // "stream":false added by a non-streaming call are all part of what is tested.
    EXPECT_EQ(
        requests[0].body,
        R"({"model":"gpt-3.5-turbo","messages":[{"role":"system","content":"You are a helpful assistant"},)"
        R"({"role":"user","content":"Hello"}],"temperature":0.7,"stream":false})");
}

// The organization passed to client() arrives unchanged in its own Parley-Organization header,
// next to the usual authorization.
TEST(ParleyClient, OrganizationTravelsInItsOwnHeader) {
    LocalChatService service;
    service.answer("/v1/chat/completions", 200, parley::testing::chatAnswer("ok"));
    Captured<ChatResult> captured;
    service.client("org-42")->chats(helloQuery(), captured.completion());
    ASSERT_TRUE(captured.get().ok());
    EXPECT_EQ(service.server().requests().at(0).header("Parley-Organization"), "org-42");
}

// The list call and the single-model call are both GETs. The loop over every recorded request
// checks that neither carries a body, yet both still send Content-Type application/json. The
// second list entry has no created field, and it still decodes and compares equal to a ModelResult
// built from id, object and owner alone.
TEST(ParleyClient, ModelsAndModelAreBodilessGets) {
    LocalChatService service;
    service.answer(
        "/v1/models", 200,
        R"({"object":"list","data":[{"id":"gpt-4","object":"model","owned_by":"system","created":1},)"
        R"({"id":"custom-model","object":"model","owned_by":"me"}]})");
    service.answer("/v1/models/gpt-3.5-turbo", 200,
                   R"({"id":"gpt-3.5-turbo","object":"model","owned_by":"system"})");
    const auto client = service.client();

    Captured<ModelsResult> list;
    client->models(list.completion());
    const auto models = list.get();
    ASSERT_TRUE(models.ok()) << models.error().localizedDescription();
    ASSERT_EQ(models->data.size(), 2U);
    EXPECT_EQ(models->data[1], (ModelResult{"custom-model", "model", "me"}));

    Captured<ModelResult> one;
    // The model identifier goes into the path, so this call reaches the /v1/models/gpt-3.5-turbo
    // answer registered above.
    client->model({model::gpt3_5Turbo}, one.completion());
    const auto found = one.get();
    ASSERT_TRUE(found.ok()) << found.error().localizedDescription();
    EXPECT_EQ(found->ownedBy, "system");

    for (const auto& request : service.server().requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.body.empty());
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
}

// Each identifier must reach the server as one percent-encoded segment after /v1/models/. For
// example ".." becomes %2E%2E, and the slashes in "../../v1/chat/completions" become %2F, so
// neither can lead to another path. The dots inside the longer identifier are left as they are.
TEST(ParleyClient, AModelIdentifierStaysOnePathSegment) {
    struct Case {
        std::string identifier;
        std::string target;
    };
    const Case cases[] = {
        {"ft:gpt/3.5?x=1#y", "/v1/models/ft%3Agpt%2F3.5%3Fx%3D1%23y"},
        {"..", "/v1/models/%2E%2E"},
        {"../../v1/chat/completions", "/v1/models/..%2F..%2Fv1%2Fchat%2Fcompletions"},
        {"name with spaces", "/v1/models/name%20with%20spaces"},
    };
    LocalChatService service;
    // A default handler answers every path with the same model, so the call succeeds whatever
    // target the encoding produces, and the test reads that target from the last recorded request.
    service.server().setDefaultHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Reply{200, {}, R"({"id":"x","object":"model","owned_by":"o"})"};
    });
    const auto client = service.client();
    for (const auto& c : cases) {
        Captured<ModelResult> captured;
        client->model({c.identifier}, captured.completion());
        EXPECT_TRUE(captured.get().ok()) << c.identifier;
        EXPECT_EQ(service.server().requests().back().target, c.target) << c.identifier;
    }
}

// A body holding the service error object decides the failure whatever the status, 200 included.
// For each of 401, 200 and 429 the error is an APIErrorResponse with code invalid_api_key and no
// param, and its message is the localized description.
TEST(ParleyClient, TheServiceErrorObjectIsTheFailureWhateverTheStatus) {
    for (const int status : {401, 200, 429}) {
        LocalChatService service;
        service.answer("/v1/chat/completions", status, kUnauthorized);
        Captured<ChatResult> captured;
        service.client()->chats(helloQuery(), captured.completion());
        const auto result = captured.get();
        ASSERT_FALSE(result.ok()) << status;
        const auto* serviceError = result.error().as<APIErrorResponse>();
        ASSERT_NE(serviceError, nullptr) << status;
        EXPECT_EQ(serviceError->error.code, "invalid_api_key");
        EXPECT_EQ(serviceError->error.param, std::nullopt);
        EXPECT_EQ(result.error().localizedDescription(), "Incorrect API key provided.");
    }
}

// The counterpart of the test above: a 500 whose body would decode as a ChatResult fails as an
// HttpStatusError that carries the status code.
TEST(ParleyClient, AnErrorStatusIsNeverASuccess) {
    LocalChatService service;
    // A body that would decode as the result does not make a 500 a success.
    service.answer("/v1/chat/completions", 500, parley::testing::chatAnswer("stale"));
    Captured<ChatResult> captured;
    service.client()->chats(helloQuery(), captured.completion());
    const auto result = captured.get();
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.error().is<HttpStatusError>());
    EXPECT_EQ(result.error().as<HttpStatusError>()->statusCode, 500);
}

// Separates two empty cases. A 200 with a zero-length body is handed to the decoder and fails as a
// DecodingError. A 204 reply for the model list fails as ParleyError::emptyData instead.
TEST(ParleyClient, AnEmptyBodyFailsToDecodeWhileNoBodyIsEmptyData) {
    LocalChatService service;
    service.answer("/v1/chat/completions", 200, "");
    service.server().setHandler("/v1/models", LocalHttpServer::Reply{204, {}, ""});
    const auto client = service.client();

    Captured<ChatResult> empty;
    client->chats(helloQuery(), empty.completion());
    const auto emptyResult = empty.get();
    ASSERT_FALSE(emptyResult.ok());
    EXPECT_TRUE(emptyResult.error().is<DecodingError>());

    Captured<ModelsResult> none;
    client->models(none.completion());
    const auto noneResult = none.get();
    ASSERT_FALSE(noneResult.ok());
    EXPECT_EQ(noneResult.error(), Error(ParleyError::emptyData));
}

// This body has an error key, but its code is a number and it has no param, so it decodes as
// neither a ChatResult nor the service error object. The failure is reported as the DecodingError
// of the result type, with kind keyNotFound.
TEST(ParleyClient, ABodyThatIsNeitherReportsTheResultTypesDecodingError) {
    LocalChatService service;
    service.answer("/v1/chat/completions", 200, R"({"error":{"message":"m","type":"t","code":42}})");
    Captured<ChatResult> captured;
    service.client()->chats(helloQuery(), captured.completion());
    const auto result = captured.get();
    ASSERT_FALSE(result.ok());
    const auto* decoding = result.error().as<DecodingError>();
    ASSERT_NE(decoding, nullptr);
    EXPECT_EQ(decoding->kind, DecodingError::Kind::keyNotFound);
}

// A NaN temperature cannot be written as JSON. chats calls the completion with an EncodingError
// before it returns, which is why called can be checked on the next line, and the server records
// no request.
TEST(ParleyClient, AnUnencodableQueryCompletesAtOnceAndSendsNothing) {
    LocalChatService service;
    auto query = helloQuery();
    query.temperature = std::nan("");
    bool called = false;
    service.client()->chats(query, [&](Result<ChatResult> result) {
        called = true;
        EXPECT_TRUE(result.error().is<EncodingError>());
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(service.server().requestCount(), 0U);
}

// Each string fails as a host, so models completes before returning with ParleyError::invalidURL.
// The configuration is built directly (token, no organization, host, a timeout of 5.0), and no
// server is involved because nothing is sent.
TEST(ParleyClient, AHostThatIsNoHostCompletesAtOnceWithInvalidURL) {
    for (const char* host : {"", "evil.example/path?", "user@host", "host:port", "https://host", "a b"}) {
        Parley client(Parley::Configuration(parley::testing::kToken, std::nullopt, host, 5.0));
        bool called = false;
        client.models([&](Result<ModelsResult> result) {
            called = true;
            EXPECT_EQ(result.error(), Error(ParleyError::invalidURL)) << host;
        });
        EXPECT_TRUE(called) << host;
    }
}

// Clearing trustedCertificatesFile from the test configuration makes the call fail as a
// TransportError, and the server records no request at all.
TEST(ParleyClient, AnUntrustedCertificateIsATransportError) {
    LocalChatService service;
    service.answer("/v1/models", 200, R"({"object":"list","data":[]})");
    auto configuration = service.configuration();
    configuration.trustedCertificatesFile.clear();
    Captured<ModelsResult> captured;
    Parley(configuration).models(captured.completion());
    const auto result = captured.get();
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.error().is<TransportError>());
    EXPECT_EQ(service.server().requestCount(), 0U);
}

// Two ways a connection can end early, both reported as a lost network connection even though the
// server did record the request. In the first, a Content-Length of 300 precedes a much shorter
// body. In the second, the reply is built with its final flag set, the case named no answer at
// all.
TEST(ParleyClient, AConnectionThatBreaksOffIsDescribedAsLost) {
    struct Case {
        const char* name;
        LocalHttpServer::Reply reply;
    };
    const Case cases[] = {
        {"an answer cut short",
         LocalHttpServer::Reply{200, {{"Content-Length", "300"}}, R"({"object":"list")"}},
        {"no answer at all", LocalHttpServer::Reply{200, {}, "", nullptr, true}},
    };
    for (const auto& c : cases) {
        LocalChatService service;
        service.server().setHandler("/v1/models", c.reply);
        Captured<ModelsResult> captured;
        service.client()->models(captured.completion());
        const auto result = captured.get();
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().localizedDescription(), "The network connection was lost.") << c.name;
        EXPECT_EQ(service.server().requestCount(), 1U) << c.name;
    }
}

// The token holds CR LF followed by a header line. The call fails before any request reaches the
// server, and the error text is searched for the key's prefix.
TEST(ParleyClient, TheKeyAppearsInNoErrorText) {
    // A key with a line break cannot smuggle a header, and its text is not repeated in the error.
    LocalChatService service;
    service.answer("/v1/models", 200, R"({"object":"list","data":[]})");
    auto configuration = service.configuration();
    configuration.token = "sk-secret\r\nX-Injected: yes";
    Captured<ModelsResult> captured;
    Parley(configuration).models(captured.completion());
    const auto result = captured.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().localizedDescription().find("sk-secret"), std::string::npos);
    EXPECT_EQ(service.server().requestCount(), 0U);
}

// The audio call sends multipart form data. The boundary is read back from the Content-Type
// header, and the body must equal encodeFormData with that same boundary, so the client and the
// query agree byte for byte. The final check shows that a temperature of 0.0 is written as 0.0.
TEST(ParleyClient, AudioTranscriptionPostsTheMultipartForm) {
    LocalChatService service;
    service.answer("/v1/audio/transcriptions", 200, R"({"text":"hello world"})");
    AudioTranscriptionQuery query;
    // The file holds zero and 0xFF bytes, so the body comparison also shows that binary content
    // passes through unchanged.
    query.file = {0x49, 0x44, 0x33, 0x00, 0xFF};
    query.fileName = "memo.mp3";
    query.model = model::whisper1;
    query.temperature = 0.0;
    Captured<AudioTranscriptionResult> captured;
    service.client()->audioTranscriptions(query, captured.completion());
    const auto result = captured.get();
    ASSERT_TRUE(result.ok()) << result.error().localizedDescription();
    EXPECT_EQ(result->text, "hello world");

    const auto request = service.server().requests().at(0);
    const std::string contentType = request.header("Content-Type");
    ASSERT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0U);
    const std::string boundary = contentType.substr(std::string("multipart/form-data; boundary=").size());
    const auto expected = query.encodeFormData(boundary);
    EXPECT_EQ(request.body, std::string(expected.begin(), expected.end()));
    EXPECT_NE(request.body.find("name=\"temperature\"\r\n\r\n0.0\r\n"), std::string::npos);
}

// Five JSON endpoints are called before any result is read, and each body is then checked by path.
// Query fields left unset are omitted from the JSON, and completions appends "stream":false just
// as chat does.
TEST(ParleyClient, EveryJsonEndpointPostsToItsPath) {
    LocalChatService service;
    service.answer(
        "/v1/completions", 200,
        R"({"id":"c","object":"text_completion","created":1,"model":"m","choices":[{"text":"t","index":0}]})");
    service.answer("/v1/images/generations", 200, R"({"created":2,"data":[{"url":"https://img/1"}]})");
    service.answer("/v1/embeddings", 200,
                   R"({"data":[{"object":"embedding","embedding":[0.5,1],"index":0}],"model":"m",)"
                   R"("usage":{"prompt_tokens":1,"total_tokens":1}})");
    service.answer("/v1/edits", 200,
                   R"({"object":"edit","created":3,"choices":[{"text":"e","index":0}],)"
                   R"("usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3}})");
    service.answer("/v1/moderations", 200, R"({"id":"mod","model":"text-moderation-001","results":[]})");
    const auto client = service.client();

    Captured<CompletionsResult> completions;
    client->completions({.model = model::textDavinci003, .prompt = "Say"}, completions.completion());
    Captured<ImagesResult> images;
    client->images({.prompt = "a cat"}, images.completion());
    Captured<EmbeddingsResult> embeddings;
    client->embeddings({model::textEmbeddingAda002, "text"}, embeddings.completion());
    Captured<EditsResult> edits;
    client->edits({.model = model::codeDavinciEdit001, .instruction = "fix"}, edits.completion());
    Captured<ModerationsResult> moderations;
    client->moderations({.input = "words"}, moderations.completion());

    EXPECT_EQ(completions.get()->choices.at(0).text, "t");
    EXPECT_EQ(images.get()->data.at(0).url, "https://img/1");
    EXPECT_EQ(embeddings.get()->data.at(0).embedding, (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(edits.get()->usage.totalTokens, 3);
    EXPECT_TRUE(moderations.get()->results.empty());

    // Keying the bodies by path keeps the checks independent of the order in which the requests
    // reached the server.
    std::map<std::string, std::string> bodies;
    for (const auto& request : service.server().requests()) {
        EXPECT_EQ(request.method, "POST");
        bodies[request.path] = request.body;
    }
    EXPECT_EQ(bodies["/v1/completions"], R"({"model":"text-davinci-003","prompt":"Say","stream":false})");
    EXPECT_EQ(bodies["/v1/images/generations"], R"({"prompt":"a cat"})");
    EXPECT_EQ(bodies["/v1/embeddings"], R"({"model":"text-embedding-ada-002","input":"text"})");
    EXPECT_EQ(bodies["/v1/edits"], R"({"model":"code-davinci-edit-001","instruction":"fix"})");
    EXPECT_EQ(bodies["/v1/moderations"], R"({"input":"words"})");
}

// A client built from a key alone has no organization, the default host, a 60 second timeout and
// no streaming sessions.
TEST(ParleyClient, DefaultsOfTheKeyOnlyClient) {
    const Parley client("sk-only");
    EXPECT_EQ(client.configuration().token, "sk-only");
    EXPECT_EQ(client.configuration().organizationIdentifier, std::nullopt);
    EXPECT_EQ(client.configuration().host, Parley::kDefaultHost);
    EXPECT_EQ(client.configuration().timeoutInterval, 60.0);
    EXPECT_TRUE(client.streamingSessions().empty());
}

}  // namespace
