#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Ingestion/ZEDEZedEzedidIngestion.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "tests/ZedEzedid/Internals/HttpClient/HttpClientFixture.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"

namespace {

using namespace zedezedid;
using support::LocalHttpServer;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Pair;

using Logs = std::vector<std::shared_ptr<ZEDEAbstractLog>>;

constexpr char kSecret[] = "01234567-89ab-cdef-0123-456789abcdef";
constexpr char kInstallId[] = "6F1C3A2E-52B7-4C2B-9D0E-0A1B2C3D4E5F";

// A container of one start log whose JSON body is exactly `size` bytes.
std::shared_ptr<ZEDELogContainer> containerOfSize(std::size_t size) {
    auto log = zedetest::stamped(std::make_shared<ZEDEStartServiceLog>());
    log->services = std::vector<std::string>{""};
    auto container = std::make_shared<ZEDELogContainer>("batch-1", Logs{log});
    const std::size_t base = container->serializeLog()->size();
    log->services = std::vector<std::string>{std::string(size - base, 'a')};
    return container;
}

struct Answer {
    std::optional<std::string> batchId;
    std::optional<ZEDEHttpResponse> response;
    std::optional<ZEDEError> error;
};

class ZEDEZedEzedidIngestionTest : public zedetest::HttpClientFixture {
protected:
    ZEDEZedEzedidIngestionTest() {
        makeClient();
        server.setHandler("/logs", LocalHttpServer::Reply{204, {}, ""});
        ingestion = std::make_shared<ZEDEZedEzedidIngestion>(client, server.url(""), kInstallId);
    }

    ZEDESendAsyncCompletionHandler collect() {
        return [this](const auto& batchId, const auto& response, const auto&, const auto& error) {
            std::lock_guard lock(mutex);
            answers.push_back({batchId, response, error});
        };
    }
    std::size_t answered() {
        std::lock_guard lock(mutex);
        return answers.size();
    }

    std::shared_ptr<ZEDEZedEzedidIngestion> ingestion;
    std::mutex mutex;
    std::vector<Answer> answers;
};

TEST_F(ZEDEZedEzedidIngestionTest, TheServerReceivesTheRequestExactly) {
    ingestion->setAppSecret(kSecret);
    ASSERT_TRUE(ingestion->isReadyToSend());
    const auto plain = containerOfSize(1399);
    const auto compressed = containerOfSize(1400);
    ingestion->sendAsync(plain, collect());
    ASSERT_TRUE(waitFor([&] { return answered() == 1; }));
    ingestion->sendAsync(compressed, collect());
    ASSERT_TRUE(waitFor([&] { return answered() == 2; }));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/logs?api-version=1.0.0");
        EXPECT_THAT(request.headers, Contains(Pair("Content-Type", "application/json")));
        EXPECT_THAT(request.headers, Contains(Pair("Install-ID", kInstallId)));
        EXPECT_THAT(request.headers, Contains(Pair("App-Secret", kSecret)));
    }
    EXPECT_EQ(requests[0].body, *plain->serializeLog());
    EXPECT_EQ(requests[0].header("Content-Encoding"), "");
    EXPECT_EQ(requests[1].header("Content-Encoding"), "gzip");
    EXPECT_NE(requests[1].body, *compressed->serializeLog());
    EXPECT_EQ(requests[1].decodedBody(), *compressed->serializeLog());

    // 204 is a success, answered under the container's batch id.
    EXPECT_EQ(answers[0].batchId, "batch-1");
    EXPECT_EQ(answers[0].response->statusCode, 204);
    EXPECT_FALSE(answers[0].error);
}

TEST_F(ZEDEZedEzedidIngestionTest, ABaseURLOfAnotherHostAndPortKeepsTheQuery) {
    LocalHttpServer other;
    other.setHandler("/prefix/logs", LocalHttpServer::Reply{200, {}, ""});
    ingestion->setAppSecret(kSecret);
    ingestion->setBaseURL("http://localhost:" + std::to_string(other.port()) + "/prefix/");
    EXPECT_EQ(ingestion->sendURL(),
              "http://localhost:" + std::to_string(other.port()) + "/prefix/logs?api-version=1.0.0");
    ingestion->sendAsync(containerOfSize(500), collect());
    ASSERT_TRUE(waitFor([&] { return answered() == 1; }));
    ASSERT_EQ(other.requestCount(), 1u);
    EXPECT_EQ(other.requests()[0].target, "/prefix/logs?api-version=1.0.0");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(ZEDEHttpIngestionURL, OnlyHttpsOrLoopbackHttpBasesAreTaken) {
    const ZEDEQueryStrings query{{"api-version", "1.0.0"}};
    struct Row {
        std::string base;
        std::optional<std::string> url;
    };
    const Row rows[] = {
        {"https://in.example.org", "https://in.example.org/logs?api-version=1.0.0"},
        {"https://in.example.org/", "https://in.example.org/logs?api-version=1.0.0"},
        {"https://in.example.org/v2", "https://in.example.org/v2/logs?api-version=1.0.0"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/logs?api-version=1.0.0"},
        {"http://localhost", "http://localhost/logs?api-version=1.0.0"},
        {"http://[::1]:81", "http://[::1]:81/logs?api-version=1.0.0"},
        {"http://in.example.org", std::nullopt},
        {"http://127.example.org", std::nullopt},
        {"http://127.0.0.2:9", "http://127.0.0.2:9/logs?api-version=1.0.0"},
        {"ftp://in.example.org", std::nullopt},
        {"file:///etc", std::nullopt},
        {"not a url", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDEHttpIngestion::buildURLWithBaseURL(row.base, "/logs", query), row.url) << row.base;
    }
    EXPECT_EQ(ZEDEHttpIngestion::buildURLWithBaseURL("https://h", "/p", {{"a b", "c&d"}}),
              "https://h/p?a+b=c%26d");
}

TEST_F(ZEDEZedEzedidIngestionTest, ARefusedBaseURLKeepsTheEarlierOneWithOneErrorLine) {
    const auto before = ingestion->sendURL();
    ingestion->setBaseURL("http://user:password123@in.example.org");
    EXPECT_EQ(ingestion->sendURL(), before);
    const auto errors = log.containing("Failed to update HTTP URL");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::Not(::testing::HasSubstr("password123")));
}

TEST_F(ZEDEZedEzedidIngestionTest, EveryRefusalIsAnsweredAtOnce) {
    // No secret yet.
    EXPECT_FALSE(ingestion->isReadyToSend());
    ingestion->sendAsync(containerOfSize(500), collect());
    ASSERT_EQ(answered(), 1u);
    EXPECT_EQ(answers[0].error->code, 3);
    EXPECT_EQ(log.containing("ZedEzedid ingestion is used without app secret.").size(), 1u);

    ingestion->setAppSecret(kSecret);
    ingestion->sendAsync(std::make_shared<ZEDELogContainer>("empty", Logs{}), collect());
    ingestion->sendAsync(nullptr, collect());
    ASSERT_EQ(answered(), 3u);
    EXPECT_EQ(answers[1].batchId, "empty");
    EXPECT_EQ(answers[1].error->code, 1);
    EXPECT_EQ(answers[1].error->localizedDescription, "Invalid log container.");
    EXPECT_EQ(answers[2].error->code, 1);

    ingestion->setEnabled(false, false);
    ingestion->sendAsync(containerOfSize(500), collect());
    ASSERT_EQ(answered(), 4u);
    EXPECT_EQ(answers[3].batchId, "batch-1");
    EXPECT_EQ(answers[3].error->code, 3);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ZEDEZedEzedidIngestionTest, TheVerboseLogNeverShowsTheSecret) {
    server.setHandler("/logs",
                      LocalHttpServer::Reply{200, {{"Content-Type", "application/json"}}, "{\"a\":1}"});
    ingestion->setAppSecret(kSecret);
    ingestion->sendAsync(containerOfSize(500), collect());
    ASSERT_TRUE(waitFor([&] { return answered() == 1; }));
    ASSERT_TRUE(logged("HTTP response received with status code: 200"));
    EXPECT_THAT(log.containing(kSecret), IsEmpty());
    EXPECT_EQ(log.containing("App-Secret = " + std::string(28, '*') + "89abcdef").size(), 1u);
    EXPECT_EQ(log.containing("URL: " + server.url("/logs?api-version=1.0.0")).size(), 1u);
}

TEST(ZEDEHttpIngestion, ETagComesFromTheHeaderOfAnyCase) {
    EXPECT_EQ(ZEDEHttpIngestion::eTagFromResponse(ZEDEHttpResponse{"", 200, {{"eTaG", "\"7\""}}}), "\"7\"");
    EXPECT_EQ(ZEDEHttpIngestion::eTagFromResponse(ZEDEHttpResponse{"", 200, {}}), std::nullopt);
    EXPECT_EQ(ZEDEHttpIngestion::eTagFromResponse(std::nullopt), std::nullopt);
}

TEST(ZEDEHttpIngestion, URLCredentialsAreMasked) {
    EXPECT_EQ(ZEDEHttpIngestion::maskedURL("https://someone:secretpassword@h/p"),
              "https://*******:******password@h/p");
    EXPECT_EQ(ZEDEHttpIngestion::maskedURL("https://h/p?q=1"), "https://h/p?q=1");
}

}  // namespace
