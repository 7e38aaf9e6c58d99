/*
 * Tests for the client-side adapters: async wrappers, a one-shot chats publisher,
 * PassthroughSubject and URLSession data tasks. Most tests register canned replies on a
 * LocalChatService, build a client or request aimed at it, and wait on futures or promises to
 * check exactly what reaches the caller. Request counts and the server's request list show what
 * was actually sent.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "Parley/AsyncAdapters.h"
#include "Parley/Parley.h"
#include "Parley/PublisherAdapters.h"
#include "Parley/URLSession.h"
#include "tests/support/LocalChatService.h"

namespace {

using namespace parley;
using parley::testing::await;
using parley::testing::LocalChatService;
using support::LocalHttpServer;

// A minimal one-message chat query shared by the tests.
ChatQuery query() {
    ChatQuery chat;
    chat.model = model::gpt3_5Turbo;
    chat.messages = {{Chat::Role::user, "Hi"}};
    return chat;
}

TEST(AsyncAdapters, ReturnTheResultOrTheErrorUnchanged) {
    LocalChatService service;
    // A 401 with an error body must come back as APIErrorResponse carrying the body's message.
    service.answer("/v1/chat/completions", 401, R"({"error":{"message":"No key","type":"auth"}})");
    service.answer("/v1/models", 200,
                   R"({"object":"list","data":[{"id":"a","object":"model","owned_by":"o"}]})");
    // A 204 with an empty body, which the model lookup reports as ParleyError::emptyData.
    service.server().setHandler("/v1/models/none", LocalHttpServer::Reply{204, {}, ""});
    const auto client = service.client();

    const auto chat = await(async::chats(*client, query()));
    ASSERT_FALSE(chat.ok());
    ASSERT_TRUE(chat.error().is<APIErrorResponse>());
    EXPECT_EQ(chat.error().localizedDescription(), "No key");

    const auto models = await(async::models(*client));
    ASSERT_TRUE(models.ok());
    EXPECT_EQ(models->data.at(0).id, "a");

    const auto none = await(async::model(*client, {"none"}));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), Error(ParleyError::emptyData));
}

TEST(AsyncAdapters, AnUnbuildableStreamEndsBeforeAnyValue) {
    // "no host" cannot form a URL. The stream yields one invalidURL error as its first element and
    // then ends with nothing more.
    Parley client(Parley::Configuration("k", std::nullopt, "no host", 1.0));
    auto stream = async::streamedChats(client, query());
    const auto first = stream.next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->error(), Error(ParleyError::invalidURL));
    EXPECT_FALSE(stream.next().has_value());
}

TEST(OneShotPublisher, SendsOneRequestAndGivesEverySubscriberTheSameOutcome) {
    LocalChatService service;
    service.answer("/v1/chat/completions", 200, parley::testing::chatAnswer("Shared"));
    // One publisher is shared by both subscriptions below.
    auto publisher = chatsPublisher(service.client(), query());

    std::promise<std::string> first;
    auto subscription = publisher->subscribe(
        [&](const ChatResult& result) { first.set_value(result.choices.at(0).message.content); },
        [](const PublisherCompletion&) {});
    EXPECT_EQ(await(first.get_future()), "Shared");

    // A subscriber that comes after the end still receives the kept outcome, at once.
    std::string late;
    bool finished = false;
    auto lateSubscription = publisher->subscribe(
        [&](const ChatResult& result) { late = result.choices.at(0).message.content; },
        [&](const PublisherCompletion& completion) { finished = !completion.failure.has_value(); });
    // These are checked right after subscribe, with no waiting, so the kept value and completion
    // arrive during the subscribe call.
    EXPECT_EQ(late, "Shared");
    EXPECT_TRUE(finished);
    // A count of one shows that the late subscriber did not trigger a second request.
    EXPECT_EQ(service.server().requestCount(), 1U);
}

TEST(OneShotPublisher, FailsWithTheServiceError) {
    LocalChatService service;
    service.answer("/v1/chat/completions", 401, R"({"error":{"message":"Bad key","type":"auth"}})");
    auto publisher = chatsPublisher(service.client(), query());
    std::promise<PublisherCompletion> ended;
    bool gotValue = false;
    auto subscription = publisher->subscribe([&](const ChatResult&) { gotValue = true; },
                                             [&](const PublisherCompletion& c) { ended.set_value(c); });
    const auto completion = await(ended.get_future());
    ASSERT_TRUE(completion.failure.has_value());
    EXPECT_EQ(completion.failure->localizedDescription(), "Bad key");
    // A failed request ends the subscription with a failure and delivers no value first.
    EXPECT_FALSE(gotValue);
}

TEST(PassthroughSubject, ForwardsOnlyToCurrentSubscribersUntilItEnds) {
    PassthroughSubject<int> subject;
    std::vector<int> seen;
    // Sent before anyone subscribes, so it is lost.
    subject.send(1);
    // A null completion handler is accepted.
    auto subscription = subject.subscribe([&](const int& value) { seen.push_back(value); }, nullptr);
    subject.send(2);
    subscription->cancel();
    // Sent after cancel, so it is not delivered.
    subject.send(3);
    auto again = subject.subscribe([&](const int& value) { seen.push_back(value * 10); }, nullptr);
    subject.send(4);
    subject.send(PublisherCompletion{});
    // Sent after completion, so it is dropped. seen ends as {2, 40}.
    subject.send(5);
    EXPECT_EQ(seen, (std::vector<int>{2, 40}));
    bool lateCompletion = false;
    // Subscribing after the end gets the completion at once and no values.
    auto late = subject.subscribe([&](const int&) { ADD_FAILURE(); },
                                  [&](const PublisherCompletion&) { lateCompletion = true; });
    EXPECT_TRUE(lateCompletion);
}

TEST(URLSession, ATaskDoesNothingUntilResumedAndTellsAbsentFromEmptyBodies) {
    LocalChatService service;
    service.server().setHandler("/empty", LocalHttpServer::Reply{200, {}, ""});
    service.server().setHandler("/none", LocalHttpServer::Reply{204, {}, ""});
    const auto configuration = service.configuration();
    const auto session = sharedURLSession();
    auto makeRequest = [&](const std::string& path) {
        URLRequest request;
        // Requests go to the local service's host and trust its certificates file.
        request.url = "https://" + configuration.host + path;
        request.trustedCertificatesFile = configuration.trustedCertificatesFile;
        return request;
    };
    using Outcome = std::pair<std::optional<Bytes>, std::optional<URLResponse>>;
    // Holds every task until the test ends.
    std::vector<std::shared_ptr<URLSessionDataTaskProtocol>> tasks;
    auto run = [&](const std::string& path, bool resume) {
        // The promise is held by a shared_ptr so the handler, which captures it by copy, can
        // fulfil it after run returns.
        auto done = std::make_shared<std::promise<Outcome>>();
        auto future = done->get_future();
        auto task = session->dataTask(makeRequest(path),
                                      [done](std::optional<Bytes> data, std::optional<URLResponse> response,
                                             std::optional<Error> error) {
                                          EXPECT_FALSE(error.has_value());
                                          done->set_value({std::move(data), response});
                                      });
        if (resume) {
            task->resume();
        }
        tasks.push_back(task);
        return future;
    };
    // This task is never resumed.
    auto idle = run("/never", false);
    const auto empty = await(run("/empty", true));
    ASSERT_TRUE(empty.first.has_value());
    // A 200 with an empty body gives present but empty data.
    EXPECT_TRUE(empty.first->empty());
    EXPECT_EQ(empty.second->statusCode, 200);
    const auto none = await(run("/none", true));
    // A 204 gives no data at all.
    EXPECT_FALSE(none.first.has_value());
    EXPECT_EQ(none.second->statusCode, 204);
    // The unresumed task never completed, and the loop below shows its path never reached the
    // server.
    EXPECT_EQ(idle.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    for (const auto& request : service.server().requests()) {
        EXPECT_NE(request.path, "/never");
    }
}

}  // namespace
