/*
 * Tests the request builders without a network. MultipartFormDataBodyBuilder lays out entries
 * under the fixed boundary "B", and the audio queries choose which entries they send. JSONRequest
 * and MultipartFormDataRequest turn a query into a URL request with method, URL, timeout, headers
 * and an optional body. The tests compare bodies exactly, so any change to spacing, line breaks or
 * the text of numbers shows up.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "Parley/Audio.h"
#include "Parley/Chat.h"
#include "Parley/Model.h"
#include "Parley/MultipartFormData.h"
#include "Parley/RequestBuilders.h"

namespace {

using namespace parley;
using Entry = MultipartFormDataEntry;

// Copies the bytes into a string so bodies can be compared and searched as text, with embedded
// zero bytes kept.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Each case fixes one layout rule. A present part is "--B", its headers, a blank line, the value
// and CRLF, and the body ends with "--B--" CRLF even with no entries. An absent value writes no
// part, while an empty string writes a part with an empty value. Doubles keep a decimal point
// (1.0, 0.0), and 0.25 and -7 print as they are. A quote, CR or LF in a name, filename or content
// type becomes %22, %0D or %0A, so it stays inside its header line.
TEST(MultipartBody, WritesEveryPartByteForByte) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::string body;
    };
    const Case cases[] = {
        {"no entries", {}, "--B--\r\n"},
        {"a file and a text",
         {Entry::file("file", "a.mp3", {'I', 'D', '3', 0x00, 0xFF}, "audio/mpeg"),
          Entry::string("model", "abc")},
         "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.mp3\"\r\n"
         "Content-Type: audio/mpeg\r\n\r\nID3" +
             std::string("\0\xFF", 2) +
             "\r\n--B\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nabc\r\n--B--\r\n"},
        {"an absent value writes nothing", {Entry::string("prompt", std::nullopt)}, "--B--\r\n"},
        {"an empty value is written",
         {Entry::string("prompt", std::string())},
         "--B\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\n\r\n--B--\r\n"},
        {"numbers in their default text",
         {Entry::string("a", 1.0), Entry::string("b", 0.25), Entry::string("c", std::int64_t{-7}),
          Entry::string("d", 0.0)},
         "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1.0\r\n"
         "--B\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n0.25\r\n"
         "--B\r\nContent-Disposition: form-data; name=\"c\"\r\n\r\n-7\r\n"
         "--B\r\nContent-Disposition: form-data; name=\"d\"\r\n\r\n0.0\r\n--B--\r\n"},
        {"names cannot break out of their header",
         {Entry::file("f\"ile", "x.mp3\"\r\nContent-Type: text/html\r\n\r\n<b>", {'z'},
                      "audio/mpeg\r\nX: y")},
         "--B\r\nContent-Disposition: form-data; name=\"f%22ile\"; "
         "filename=\"x.mp3%22%0D%0AContent-Type: text/html%0D%0A%0D%0A<b>\"\r\n"
         "Content-Type: audio/mpeg%0D%0AX: y\r\n\r\nz\r\n--B--\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(MultipartFormDataBodyBuilder("B", c.entries).makeBody()), c.body) << c.name;
    }
}

// A bare transcription sends only file and model, and the file part gets audio/mpeg. Optional
// fields that are set follow in the order prompt, temperature, language. A translation query sends
// a prompt but has no language entry.
TEST(MultipartBody, AudioQueriesSendOnlyTheirPresentFields) {
    AudioTranscriptionQuery transcription{.file = {'x'}, .fileName = "f.mp3", .model = model::whisper1};
    const std::string bare = text(transcription.encodeFormData("B"));
    EXPECT_EQ(bare,
              "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f.mp3\"\r\n"
              "Content-Type: audio/mpeg\r\n\r\nx\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nwhisper-1\r\n--B--\r\n");

    transcription.prompt = "p";
    transcription.temperature = 0.0;
    transcription.language = "en";
    const std::string full = text(transcription.encodeFormData("B"));
    EXPECT_NE(full.find("name=\"prompt\"\r\n\r\np\r\n--B\r\nContent-Disposition: form-data; "
                        "name=\"temperature\"\r\n\r\n0.0\r\n--B\r\nContent-Disposition: form-data; "
                        "name=\"language\"\r\n\r\nen\r\n--B--\r\n"),
              std::string::npos)
        << full;

    AudioTranslationQuery translation{
        .file = {'x'}, .fileName = "f.mp3", .model = model::whisper1, .prompt = "p"};
    const std::string translated = text(translation.encodeFormData("B"));
    EXPECT_EQ(translated.find("language"), std::string::npos);
    EXPECT_NE(translated.find("name=\"prompt\""), std::string::npos);
}

// The POST request carries the query's JSON with defaults filled in: empty messages and stream
// false. Looking up "content-type" in lower case still finds the header. The GET request has no
// body, an empty token still yields "Bearer ", and with no organization it has exactly two
// headers.
TEST(JsonRequest, CarriesTheServiceHeadersAndTheBody) {
    ChatQuery query;
    query.model = "m";
    const JSONRequest<ChatResult> post(query, "https://h/v1/chat/completions", "POST");
    const auto withOrganization = post.makeURLRequest("tok", std::string("org"), 12.5);
    ASSERT_TRUE(withOrganization.ok());
    EXPECT_EQ(withOrganization->method, "POST");
    EXPECT_EQ(withOrganization->url, "https://h/v1/chat/completions");
    EXPECT_EQ(withOrganization->timeoutInterval, 12.5);
    EXPECT_EQ(withOrganization->header("content-type"), "application/json");
    EXPECT_EQ(withOrganization->header("Authorization"), "Bearer tok");
    EXPECT_EQ(withOrganization->header("Parley-Organization"), "org");
    EXPECT_EQ(text(withOrganization->body.value()), R"({"model":"m","messages":[],"stream":false})");

    const JSONRequest<ModelsResult> get("https://h/v1/models", "GET");
    const auto bodiless = get.makeURLRequest("", std::nullopt, 60.0);
    ASSERT_TRUE(bodiless.ok());
    EXPECT_EQ(bodiless->method, "GET");
    EXPECT_FALSE(bodiless->body.has_value());
    EXPECT_EQ(bodiless->header("Authorization"), "Bearer ");
    EXPECT_EQ(bodiless->header("Content-Type"), "application/json");
    EXPECT_FALSE(bodiless->header("Parley-Organization").has_value());
    EXPECT_EQ(bodiless->headers.size(), 2U);
}

// An infinite temperature makes makeURLRequest fail with an EncodingError instead of producing a
// request.
TEST(JsonRequest, FailsWhenTheBodyCannotBeEncoded) {
    ChatQuery query;
    query.model = "m";
    query.temperature = INFINITY;
    const auto request =
        JSONRequest<ChatResult>(query, "https://h/x", "POST").makeURLRequest("t", std::nullopt, 1);
    ASSERT_FALSE(request.ok());
    EXPECT_TRUE(request.error().is<EncodingError>());
}

// Accepts exactly 36 characters, with hyphens at indexes 8, 13, 18 and 23 and digits or uppercase
// A to F everywhere else. A lowercase hex letter therefore fails.
bool isUpperUuid(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (hyphen ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Two calls on the same request object must produce different boundaries. Each is an uppercase
// UUID and matches the body encoded with it. Only the first call passes an organization, so only
// it carries Parley-Organization.
TEST(MultipartRequest, EveryCallHasItsOwnBoundaryMatchingItsBody) {
    const AudioTranslationQuery query{.file = {'a'}, .fileName = "f", .model = "whisper-1"};
    const MultipartFormDataRequest<AudioTranslationResult> request(query, "https://h/v1/audio/translations",
                                                                   "POST");
    std::vector<std::string> boundaries;
    for (int i = 0; i < 2; ++i) {
        const auto made =
            request.makeURLRequest("tok", i == 0 ? std::optional<std::string>("o") : std::nullopt, 9.0);
        ASSERT_TRUE(made.ok());
        const std::string contentType = made->header("Content-Type").value();
        const std::string prefix = "multipart/form-data; boundary=";
        ASSERT_EQ(contentType.rfind(prefix, 0), 0U);
        const std::string boundary = contentType.substr(prefix.size());
        EXPECT_TRUE(isUpperUuid(boundary)) << boundary;
        EXPECT_EQ(text(made->body.value()), text(query.encodeFormData(boundary)));
        EXPECT_EQ(made->timeoutInterval, 9.0);
        EXPECT_EQ(made->header("Authorization"), "Bearer tok");
        EXPECT_EQ(made->header("Parley-Organization").has_value(), i == 0);
        boundaries.push_back(boundary);
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
}

}  // namespace
