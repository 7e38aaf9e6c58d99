#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "ZedEzedid/Internals/HttpClient/ZEDETicketCache.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEDevOzederiroIngestion.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSExtensions.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "tests/ZedEzedid/Internals/HttpClient/HttpClientFixture.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"

namespace {

using namespace zedezedid;
using support::LocalHttpServer;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const std::string kFirstToken = "aaaaaaaaaaaaaaaaaaaaaaaa-first-token";
const std::string kSecondToken = "bbbbbbbbbbbbbbbbbbbbbbb-second-token";
const std::string kTicket = "p:ticket-of-the-user-0123456789ABCDEF";

std::shared_ptr<ZEDECommonSchemaLog> schemaLog(const std::string& name,
                                               const std::optional<std::string>& token,
                                               std::vector<std::string> ticketKeys = {}) {
    auto log = std::make_shared<ZEDECommonSchemaLog>();
    log->ver = "3.0";
    log->name = name;
    log->timestamp = zedetest::utc(2024, 1, 31, 23, 59, 59, 5);
    log->iKey = "o:first";
    if (token) {
        log->addTransmissionTargetToken(*token);
    }
    if (!ticketKeys.empty()) {
        log->ext = std::make_shared<ZEDECSExtensions>();
        log->ext->protocolExt = std::make_shared<ZEDEProtocolExtension>();
        log->ext->protocolExt->ticketKeys = std::move(ticketKeys);
    }
    return log;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

class ZEDEDevOzederiroIngestionTest : public zedetest::HttpClientFixture {
protected:
    ZEDEDevOzederiroIngestionTest() {
        makeClient();
        server.setHandler(
            "/DevOzederiro/1.0",
            LocalHttpServer::Reply{
                200, {{"Content-Type", "application/json"}}, "{\"acc\":3,\"token\" : \"t-secret-answer\"}"});
        ingestion = std::make_shared<ZEDEDevOzederiroIngestion>(client, server.url(""));
        ZEDETicketCache::sharedInstance().clearCache();
    }
    ~ZEDEDevOzederiroIngestionTest() override { ZEDETicketCache::sharedInstance().clearCache(); }

    std::shared_ptr<ZEDEDevOzederiroIngestion> ingestion;
    std::atomic<int> answered{0};
};

TEST_F(ZEDEDevOzederiroIngestionTest, TheServerReceivesTheRequestExactly) {
    ZEDETicketCache::sharedInstance().setTicket(kTicket, "k1");
    const std::vector<std::shared_ptr<ZEDEAbstractLog>> logs{schemaLog("one", kFirstToken, {"k1", "unknown"}),
                                                             schemaLog("two", kFirstToken),
                                                             schemaLog("three", kSecondToken)};
    auto container = std::make_shared<ZEDELogContainer>("batch-7", logs);
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::optional<std::string> batchId;
    ingestion->sendAsync(container, [&](const auto& id, const auto&, const auto&, const auto&) {
        batchId = id;
        ++answered;
    });
    ASSERT_TRUE(waitFor([&] { return answered == 1; }));
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    EXPECT_EQ(batchId, "batch-7");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/DevOzederiro/1.0");
    EXPECT_EQ(request.header("Content-Type"), "application/x-json-stream; charset=utf-8");
    EXPECT_EQ(request.header("Client-Version"), "ACS-iOS-ObjectiveC-no-4.1.1-no");
    EXPECT_THAT(split(request.header("apikey"), ','), UnorderedElementsAre(kFirstToken, kSecondToken));
    const auto uploadTime = std::stoll(request.header("Upload-Time"));
    EXPECT_GE(uploadTime, before.count());
    EXPECT_LE(uploadTime, after.count());
    EXPECT_EQ(nlohmann::json::parse(request.header("Tickets")), nlohmann::json({{"k1", kTicket}}));

    std::string expected;
    for (const auto& log : logs) {
        expected += *log->serializeLogWithPrettyPrinting(false) + "\n";
    }
    EXPECT_EQ(request.body, expected);
    EXPECT_EQ(split(request.body, '\n').size(), 4u);
}

// An empty token still takes its place in "apikey", and a ticket that is not
// UTF-8 is written with U+FFFD instead of throwing out of the send.
TEST_F(ZEDEDevOzederiroIngestionTest, HeadersOfAnEmptyTokenAndATicketThatIsNotUtf8) {
    ZEDETicketCache::sharedInstance().setTicket(std::string("p:\xC3\x28token"), "k3");
    auto container = std::make_shared<ZEDELogContainer>(
        "b", std::vector<std::shared_ptr<ZEDEAbstractLog>>{schemaLog("one", "", {"k3"}),
                                                           schemaLog("two", kSecondToken)});
    const auto headers = *ingestion->getHeadersWithData(container, std::nullopt);
    EXPECT_EQ(headers.at("apikey"), "," + kSecondToken);
    EXPECT_EQ(nlohmann::json::parse(headers.at("Tickets")), nlohmann::json({{"k3", "p:\xEF\xBF\xBD(token"}}));
}

TEST_F(ZEDEDevOzederiroIngestionTest, HeadersWithoutTokensOrTickets) {
    auto container = std::make_shared<ZEDELogContainer>(
        "b",
        std::vector<std::shared_ptr<ZEDEAbstractLog>>{schemaLog("one", std::nullopt, {"no-ticket-here"})});
    const auto headers = *ingestion->getHeadersWithData(container, std::nullopt);
    EXPECT_EQ(headers.at("apikey"), "");
    EXPECT_FALSE(headers.contains("Tickets"));
}

TEST_F(ZEDEDevOzederiroIngestionTest, TheVerboseLogShowsNoTokenTicketOrAnswerTokenInClear) {
    ZEDETicketCache::sharedInstance().setTicket(kTicket, "k1");
    auto container = std::make_shared<ZEDELogContainer>(
        "b", std::vector<std::shared_ptr<ZEDEAbstractLog>>{schemaLog("one", kFirstToken, {"k1"}),
                                                           schemaLog("two", kSecondToken)});
    ingestion->sendAsync(container, [&](const auto&, const auto&, const auto&, const auto&) { ++answered; });
    ASSERT_TRUE(waitFor([&] { return answered == 1; }));
    ASSERT_TRUE(logged("HTTP response received with status code: 200"));
    for (const auto& secret : {kFirstToken, kSecondToken, kTicket, std::string("t-secret-answer")}) {
        EXPECT_THAT(log.containing(secret), IsEmpty()) << secret;
    }
    const auto headers = log.containing("Headers: ");
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_THAT(headers[0], ::testing::HasSubstr(std::string(28, '*') + "st-token"));
    EXPECT_THAT(headers[0], ::testing::HasSubstr(std::string(28, '*') + "nd-token"));
    EXPECT_THAT(headers[0], ::testing::HasSubstr(std::string(kTicket.size() - 8, '*') +
                                                 kTicket.substr(kTicket.size() - 8)));
    EXPECT_EQ(log.containing("\"token\" : \"***\"").size(), 1u);
}

// A server may spell the member as it likes; only its value is a secret.
TEST_F(ZEDEDevOzederiroIngestionTest, EveryTokenMemberOfAnAnswerIsMaskedWhateverItsCase) {
    const struct {
        const char* answer;
        const char* logged;
    } rows[] = {
        {R"({"token":"abc"})", R"({"token" : "***"})"},
        {R"({"Token" : "abc"})", R"({"token" : "***"})"},
        {"{\"TOKEN\":\t\"abc\",\"acc\":3}", R"({"token" : "***","acc":3})"},
        {R"([{"token":"a"},{"tOkEn":"b"}])", R"([{"token" : "***"},{"token" : "***"}])"},
        {R"({"token":""})", R"({"token":""})"},
        {R"({"tokens":"abc","accessToken":"def"})", R"({"tokens":"abc","accessToken":"def"})"},
        {"no json at all", "no json at all"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ingestion->obfuscateResponsePayload(row.answer), row.logged) << row.answer;
    }
}

TEST_F(ZEDEDevOzederiroIngestionTest, AnInvalidContainerNeverReachesTheNetwork) {
    std::optional<ZEDEError> error;
    ingestion->sendAsync(
        std::make_shared<ZEDELogContainer>("x", std::vector<std::shared_ptr<ZEDEAbstractLog>>{}),
        [&](const auto&, const auto&, const auto&, const auto& failure) { error = failure; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
