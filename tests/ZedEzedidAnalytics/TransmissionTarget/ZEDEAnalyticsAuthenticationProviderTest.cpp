/*
 * Tests for the token provider. They cover asking the delegate for a token, storing an answer as a
 * prefixed ticket in the shared ticket cache, renewing near expiry, and refusing stale, repeated
 * or malformed answers. The recording delegate keeps each completion handler, so a test can call
 * it later: after moving the manual clock, from other threads, or after the provider is gone. The
 * ticket cache is one shared instance, so the fixture clears it before and after every test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "ZedEzedid/Internals/HttpClient/ZEDETicketCache.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsAuthenticationProvider.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"
#include "tests/ZedEzedidAnalytics/TransmissionTarget/RecordingTokenDelegate.h"

namespace {

using namespace zedezedid;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::SizeIs;

using RecordingDelegate = zedetest::RecordingTokenDelegate;

class ZEDEAnalyticsAuthenticationProviderTest : public zedetest::LoggerFixture {
protected:
    ZEDEAnalyticsAuthenticationProviderTest() {
        logEverything();
        ZEDETicketCache::sharedInstance().clearCache();
    }
    ~ZEDEAnalyticsAuthenticationProviderTest() override { ZEDETicketCache::sharedInstance().clearCache(); }

    // Builds a provider of the given type and key with the fixture's delegate. The default key
    // yields a ticket key hash, which cachedTicket needs because it dereferences that hash.
    std::shared_ptr<ZEDEAnalyticsAuthenticationProvider> provider(
        std::uint64_t type = 0, std::optional<std::string> key = "ticket-key") {
        return std::make_shared<ZEDEAnalyticsAuthenticationProvider>(type, std::move(key), delegate);
    }
    std::optional<std::string> cachedTicket(const ZEDEAnalyticsAuthenticationProvider& p) {
        return ZEDETicketCache::sharedInstance().ticketFor(*p.ticketKeyHash());
    }

    zedetest::ManualNow now;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, TheTicketKeyHashIsTheSha256OfItsUtf8) {
    // Three keys, one of them empty and one non-ASCII, are pinned to their hashes; a provider
    // without a key has no hash at all.
    EXPECT_EQ(provider(0, "ticket-key")->ticketKeyHash(),
              "759014aadf0450e54cf7a7afb80fe5babae2ad37a48ad5a445c6bdda18c5c1de");
    EXPECT_EQ(provider(0, "")->ticketKeyHash(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(provider(0, "ü")->ticketKeyHash(),
              "607474ca475a9724d7360aba71a56d5df77e61350e3f724cfa1f46e857e2d85f");
    EXPECT_FALSE(provider(0, std::nullopt)->ticketKeyHash());
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, AnAnswerStoresThePrefixedTicketAndItsExpiry) {
    const struct {
        std::uint64_t type;
        const char* ticket;
    } rows[] = {{0, "p:token"}, {1, "d:token"}};
    for (const auto& row : rows) {
        auto p = provider(row.type);
        p->acquireTokenAsync();
        ASSERT_THAT(delegate->requests, SizeIs(1)) << row.type;
        delegate->requests[0]("token", now.now() + 1h);
        EXPECT_EQ(cachedTicket(*p), row.ticket) << row.type;
        EXPECT_EQ(p->expiryDate(), now.now() + 1h) << row.type;
        delegate->requests.clear();
    }
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, OneRequestIsInFlightAtATime) {
    auto p = provider();
    p->acquireTokenAsync();
    // A second call while the first is unanswered asks nothing; once it is answered, the next call
    // asks again.
    p->acquireTokenAsync();
    EXPECT_THAT(delegate->requests, SizeIs(1));
    delegate->requests[0]("t", now.now() + 1h);
    p->acquireTokenAsync();
    EXPECT_THAT(delegate->requests, SizeIs(2));
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, MissingTokenOrDateEndsTheRequestWithoutATicket) {
    const struct {
        std::optional<std::string> token;
        std::optional<Date> expiry;
        const char* message;
    } rows[] = {{std::nullopt, now.now() + 1h, "Token must not be null"},
                {"t", std::nullopt, "Date must not be null"}};
    for (const auto& row : rows) {
        log.clear();
        delegate->requests.clear();
        auto p = provider();
        p->acquireTokenAsync();
        delegate->requests[0](row.token, row.expiry);
        EXPECT_FALSE(cachedTicket(*p)) << row.message;
        EXPECT_FALSE(p->expiryDate()) << row.message;
        EXPECT_THAT(log.containing("ERROR"), SizeIs(1)) << row.message;
        EXPECT_THAT(log.containing(row.message), SizeIs(1)) << row.message;
        // A failed answer still ends the request, so a new call reaches the delegate again.
        p->acquireTokenAsync();
        EXPECT_THAT(delegate->requests, SizeIs(2)) << row.message;
    }
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, WithoutADelegateNothingIsAsked) {
    auto p =
        std::make_shared<ZEDEAnalyticsAuthenticationProvider>(0, "k", std::weak_ptr<RecordingDelegate>());
    p->acquireTokenAsync();
    EXPECT_THAT(log.containing("No completionhandler to acquire token has been set."), SizeIs(1));
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, ATicketIsRenewedFromTenMinutesBeforeItExpires) {
    const struct {
        std::chrono::seconds expiresIn;
        bool renewed;
    } rows[] = {{11min, false}, {10min + 1s, false}, {10min, true}, {9min, true}, {-1min, true}};
    for (const auto& row : rows) {
        delegate->requests.clear();
        auto p = provider();
        // Without a ticket, checkTokenExpiry asks for nothing.
        p->checkTokenExpiry();
        EXPECT_TRUE(delegate->requests.empty()) << "no ticket yet";
        p->acquireTokenAsync();
        delegate->requests[0]("t", now.now() + row.expiresIn);
        p->checkTokenExpiry();
        EXPECT_EQ(delegate->requests.size(), row.renewed ? 2U : 1U) << row.expiresIn.count();
    }
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, TheClockBringsTheRenewal) {
    auto p = provider();
    p->acquireTokenAsync();
    delegate->requests[0]("t", now.now() + 30min);
    p->checkTokenExpiry();
    EXPECT_THAT(delegate->requests, SizeIs(1));
    // After 19 minutes, 11 remain, so there is no renewal. After 61 more seconds, 9:59 remain,
    // which is under the 10-minute line, so a second request goes out.
    now.advance(19 * 60);
    p->checkTokenExpiry();
    EXPECT_THAT(delegate->requests, SizeIs(1));
    now.advance(61);
    p->checkTokenExpiry();
    EXPECT_THAT(delegate->requests, SizeIs(2));
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, StaleAndRepeatedAnswersAreIgnoredWithOneWarningEach) {
    auto p = provider();
    p->acquireTokenAsync();
    auto first = delegate->requests[0];
    first("first", now.now() + 1h);
    // Calling the same handler a second time is ignored with a warning, and the first ticket
    // stays.
    first("again", now.now() + 2h);
    EXPECT_EQ(cachedTicket(*p), "p:first");
    EXPECT_THAT(log.containing("WARNING"), SizeIs(1));

    // After 55 minutes, 5 remain, so the check starts a second request.
    now.advance(55 * 60);
    p->checkTokenExpiry();
    ASSERT_THAT(delegate->requests, SizeIs(2));
    // The first handler, answering late, changes nothing once a newer request is out.
    first("late", now.now() + 3h);
    EXPECT_EQ(cachedTicket(*p), "p:first");
    EXPECT_THAT(log.containing("WARNING"), SizeIs(2));
    delegate->requests[1]("second", now.now() + 1h);
    EXPECT_EQ(cachedTicket(*p), "p:second");
    EXPECT_EQ(p->expiryDate(), now.now() + 1h);
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, AnswersFromOtherThreadsCountOnce) {
    auto p = provider();
    p->acquireTokenAsync();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // All eight threads call the one handler; exactly one answer is taken and the other seven
        // warn. Which thread wins is not fixed, so only the prefix is checked.
        threads.emplace_back([&, i] { delegate->requests[0]("t" + std::to_string(i), now.now() + 1h); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(log.containing("WARNING"), SizeIs(7));
    EXPECT_THAT(log.containing("Got result back"), SizeIs(1));
    EXPECT_THAT(*cachedTicket(*p), HasSubstr("p:t"));
}

TEST_F(ZEDEAnalyticsAuthenticationProviderTest, AnAnswerAfterTheProviderIsGoneDoesNothing) {
    auto p = provider();
    p->acquireTokenAsync();
    // The hash is copied before the provider is freed, since the provider cannot be asked for it
    // afterwards.
    const auto hash = *p->ticketKeyHash();
    p.reset();
    // The handler outlives the provider, and calling it then stores no ticket.
    delegate->requests[0]("t", now.now() + 1h);
    EXPECT_FALSE(ZEDETicketCache::sharedInstance().ticketFor(hash));
}

}  // namespace
