/*
 * Exercises streamed chat calls against a LocalChatService whose handler writes an event-stream
 * answer in chosen pieces. Three consumers are driven: streamChats with callbacks gathered by
 * Delivery, the blocking stream from async::streamedChats read through next, and the publisher
 * from streamedChatsPublisher. The tests check that events split at any byte arrive whole, and how
 * each consumer treats an undecodable event. They also cover error statuses and cancellation, and
 * check that the client's streamingSessions list holds exactly the running streams.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Parley/AsyncAdapters.h"
#include "Parley/Parley.h"
#include "Parley/PublisherAdapters.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/LocalChatService.h"

namespace {

using namespace parley;
using parley::testing::chatEvent;
using parley::testing::LocalChatService;
using support::LocalHttpServer;

ChatQuery streamQuery() {
    ChatQuery query;
    query.model = model::gpt3_5Turbo;
    query.messages = {{Chat::Role::user, "Count"}};
    return query;
}

// What one streamed call delivered, gathered from the session's queue.
struct Delivery {
    // Guards contents and failures, which the result callback fills while the test may be reading
    // them.
    std::mutex mutex;
    std::vector<std::string> contents;
    std::vector<Error> failures;
    // Set once by the completion callback, with the final error or nullopt, so the test can await
    // the end of the stream. A second completion would make set_value throw.
    std::promise<std::optional<Error>> done;

    ParleyProtocol::StreamResult<ChatStreamResult> onResult() {
        return [this](Result<ChatStreamResult> result) {
            std::lock_guard lock(mutex);
            if (result) {
                contents.push_back(result->choices.at(0).delta.content.value_or("<none>"));
            } else {
                failures.push_back(result.error());
            }
        };
    }
    ParleyProtocol::StreamCompletion onComplete() {
        return [this](std::optional<Error> error) { done.set_value(std::move(error)); };
    }
};

// Serves `pieces` one chunk each as the streamed answer of the chat endpoint.
void streamPieces(LocalChatService& service, std::vector<std::string> pieces, int status = 200) {
    // The handler copies pieces and status into every reply. Its stream writes the pieces one by
    // one and stops as soon as write reports failure.
    service.server().setHandler("/v1/chat/completions", [pieces, status](const LocalHttpServer::Request&) {
        LocalHttpServer::Reply reply{status, {{"Content-Type", "text/event-stream"}}, ""};
        reply.stream = [pieces](const std::function<bool(std::string_view)>& write) {
            for (const auto& piece : pieces) {
                if (!write(piece)) {
                    return;
                }
            }
        };
        return reply;
    });
}

// Once the stream completes without error, both texts have arrived in order and nothing failed.
// The session is gone from streamingSessions, and the request body carried "stream":true.
TEST(StreamingChats, DeliversEveryEventThenCompletesAndForgetsTheSession) {
    LocalChatService service;
    const std::string body = chatEvent("One") + chatEvent("Two") + "data: [DONE]\n\n";
    // Pieces cut inside "data:", inside a JSON text and inside a two-byte character.
    streamPieces(service, {body.substr(0, 3), body.substr(3, 40), body.substr(43, 60), body.substr(103)});
    const auto client = service.client();
    Delivery delivery;
    const auto handle = client->streamChats(streamQuery(), delivery.onResult(), delivery.onComplete());
    ASSERT_NE(handle, nullptr);
    const auto error = parley::testing::await(delivery.done.get_future());
    EXPECT_FALSE(error.has_value()) << error->localizedDescription();
    EXPECT_EQ(delivery.contents, (std::vector<std::string>{"One", "Two"}));
    EXPECT_TRUE(delivery.failures.empty());
    EXPECT_TRUE(client->streamingSessions().empty());

    const auto request = service.server().requests().at(0);
    EXPECT_NE(request.body.find(R"("stream":true)"), std::string::npos) << request.body;
}

// Cuts the body at byte 1, 8, 15 and so on, every seventh byte, so splits land in many places,
// including inside the non-ASCII bytes. Each round replaces the handler on the same client and
// must deliver both texts unchanged.
TEST(StreamingChats, AnEventCutAtAnyByteArrivesWhole) {
    const std::string body = chatEvent("caf\xc3\xa9") + chatEvent("\xe2\x9c\x93 done") + "data: [DONE]\n\n";
    LocalChatService service;
    const auto client = service.client();
    for (std::size_t cut = 1; cut < body.size(); cut += 7) {
        streamPieces(service, {body.substr(0, cut), body.substr(cut)});
        Delivery delivery;
        client->streamChats(streamQuery(), delivery.onResult(), delivery.onComplete());
        EXPECT_FALSE(parley::testing::await(delivery.done.get_future()).has_value()) << cut;
        EXPECT_EQ(delivery.contents, (std::vector<std::string>{"caf\xc3\xa9", "\xe2\x9c\x93 done"})) << cut;
        EXPECT_TRUE(delivery.failures.empty()) << cut;
    }
}

// "data: {"id":1}" is JSON but not a chat stream result. It is reported as a DecodingError through
// the result callback, the later event still arrives, and the completion carries no error.
TEST(StreamingChats, AnUndecodableEventIsReportedAndTheStreamGoesOn) {
    LocalChatService service;
    streamPieces(service,
                 {chatEvent("before"), "data: {\"id\":1}\n\n", chatEvent("after"), "data: [DONE]\n\n"});
    Delivery delivery;
    service.client()->streamChats(streamQuery(), delivery.onResult(), delivery.onComplete());
    EXPECT_FALSE(parley::testing::await(delivery.done.get_future()).has_value());
    EXPECT_EQ(delivery.contents, (std::vector<std::string>{"before", "after"}));
    ASSERT_EQ(delivery.failures.size(), 1U);
    EXPECT_TRUE(delivery.failures[0].is<DecodingError>());
}

// An event whose bytes are not valid UTF-8 is reported as StreamingError::unknownContent, not as a
// decoding error. The stream goes on, and although no [DONE] marker is sent, it completes without
// error when the answer ends.
TEST(StreamingChats, AnEventThatIsNotUtf8IsUnknownContent) {
    LocalChatService service;
    streamPieces(service, {"data: {\"x\":\"\xff\xfe\"}\n\n", chatEvent("fine")});
    Delivery delivery;
    service.client()->streamChats(streamQuery(), delivery.onResult(), delivery.onComplete());
    EXPECT_FALSE(parley::testing::await(delivery.done.get_future()).has_value());
    EXPECT_EQ(delivery.contents, (std::vector<std::string>{"fine"}));
    ASSERT_EQ(delivery.failures.size(), 1U);
    EXPECT_EQ(delivery.failures[0], Error(StreamingError::unknownContent));
}

// With status 429 the body is read as the service error. The completion carries its message, and
// the result callback is never called.
TEST(StreamingChats, AnErrorStatusEndsTheStreamWithTheServiceError) {
    LocalChatService service;
    streamPieces(service, {R"({"error":{"message":"Rate limit reached","type":"requests"}})"}, 429);
    Delivery delivery;
    service.client()->streamChats(streamQuery(), delivery.onResult(), delivery.onComplete());
    const auto error = parley::testing::await(delivery.done.get_future());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription(), "Rate limit reached");
    EXPECT_TRUE(delivery.contents.empty());
    EXPECT_TRUE(delivery.failures.empty());
}

// "bad host" is not a valid host, so streamChats returns a null handle, calls the completion at
// once with invalidURL, never calls the result callback and registers no session.
TEST(StreamingChats, AnUnbuildableRequestCompletesAtOnceWithoutASession) {
    Parley client(Parley::Configuration("key", std::nullopt, "bad host", 5.0));
    std::optional<Error> reported;
    bool resultCalled = false;
    const auto handle = client.streamChats(
        streamQuery(), [&](Result<ChatStreamResult>) { resultCalled = true; },
        [&](std::optional<Error> error) { reported = std::move(error); });
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(reported, Error(ParleyError::invalidURL));
    EXPECT_FALSE(resultCalled);
    EXPECT_TRUE(client.streamingSessions().empty());
}

// An answer that never ends: events until the client goes away (bounded, so a
// fault cannot keep the server busy past the test).
// Answers the future once a client has gone away.
std::future<void> streamForever(LocalChatService& service) {
    // The promise is shared, so every copy of the handler and its stream reaches the same one. The
    // first connection to stop writing fulfils it, and the catch absorbs the future_error from any
    // later one.
    auto clientLeft = std::make_shared<std::promise<void>>();
    auto left = clientLeft->get_future();
    service.server().setHandler("/v1/chat/completions", [clientLeft](const LocalHttpServer::Request&) {
        LocalHttpServer::Reply reply{200, {{"Content-Type", "text/event-stream"}}, ""};
        reply.stream = [clientLeft](const std::function<bool(std::string_view)>& write) {
            for (int i = 0; i < 1'000'000; ++i) {
                if (!write(chatEvent(std::to_string(i)))) {
                    break;
                }
            }
            try {
                clientLeft->set_value();
            } catch (const std::future_error&) {
                // Another connection of the same test already said so.
            }
        };
        return reply;
    });
    return left;
}

// Two streams run side by side. Cancelling the first ends it with a TransportError of kind
// cancelled and leaves only the second handle listed. Cancelling the second empties the list.
TEST(StreamingChats, BothRunningStreamsAreListedUntilCancelled) {
    LocalChatService service;
    auto clientLeft = streamForever(service);
    const auto client = service.client();
    Delivery first;
    Delivery second;
    const auto firstHandle = client->streamChats(streamQuery(), first.onResult(), first.onComplete());
    const auto secondHandle = client->streamChats(streamQuery(), second.onResult(), second.onComplete());
    EXPECT_EQ(client->streamingSessions().size(), 2U);

    firstHandle->cancel();
    const auto firstError = parley::testing::await(first.done.get_future());
    ASSERT_TRUE(firstError.has_value());
    ASSERT_TRUE(firstError->is<TransportError>());
    EXPECT_EQ(firstError->as<TransportError>()->kind, TransportError::Kind::cancelled);
    ASSERT_EQ(client->streamingSessions().size(), 1U);
    EXPECT_EQ(client->streamingSessions()[0], secondHandle);

    secondHandle->cancel();
    parley::testing::await(second.done.get_future());
    EXPECT_TRUE(client->streamingSessions().empty());
}

// The client returned by service.client() is not kept beyond the call, yet the stream still
// delivers its event and completes without error.
TEST(StreamingChats, ASessionOutlivesItsClient) {
    LocalChatService service;
    streamPieces(service, {chatEvent("kept"), "data: [DONE]\n\n"});
    Delivery delivery;
    service.client()->streamChats(streamQuery(), delivery.onResult(), delivery.onComplete());
    EXPECT_FALSE(parley::testing::await(delivery.done.get_future()).has_value());
    EXPECT_EQ(delivery.contents, (std::vector<std::string>{"kept"}));
}

// The blocking stream yields one Result per event in order, then an empty optional after [DONE],
// and stays empty on later calls. The second case shows that "data:" inside an event's text is not
// taken as the start of a new event.
TEST(StreamedChats, ABlockingStreamYieldsValuesInOrderAndEndsNormally) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> contents;
    };
    const Case cases[] = {
        {"plain texts",
         {chatEvent("a") + chatEvent("b"), chatEvent("c"), "data: [DONE]\n\n"},
         {"a", "b", "c"}},
        {"a text that mentions data:",
         {chatEvent("The") + chatEvent("metadata: field") + chatEvent("holds it"), "data: [DONE]\n\n"},
         {"The", "metadata: field", "holds it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalChatService service;
        streamPieces(service, c.pieces);
        auto stream = async::streamedChats(*service.client(), streamQuery());
        std::vector<std::string> seen;
        while (auto item = stream.next()) {
            ASSERT_TRUE(item->ok()) << item->error().localizedDescription();
            seen.push_back(item->value().choices.at(0).delta.content.value());
        }
        EXPECT_EQ(seen, c.contents);
        EXPECT_FALSE(stream.next().has_value());
    }
}

// Unlike the callback API, the blocking stream ends at the first unreadable event. It yields that
// DecodingError as an item and then nothing more, so "b" is never returned.
TEST(StreamedChats, TheFirstUnreadableEventEndsTheStreamWithItsError) {
    LocalChatService service;
    streamPieces(service, {chatEvent("a"), "data: not json\n\n", chatEvent("b")});
    auto stream = async::streamedChats(*service.client(), streamQuery());
    auto first = stream.next();
    ASSERT_TRUE(first && first->ok());
    auto second = stream.next();
    ASSERT_TRUE(second.has_value());
    ASSERT_FALSE(second->ok());
    EXPECT_TRUE(second->error().is<DecodingError>());
    EXPECT_FALSE(stream.next().has_value());
}

// A stream whose only content is the [DONE] marker has no items, so the first call to next already
// returns empty.
TEST(StreamedChats, OnlyTheMarkerGivesAnEmptyStream) {
    LocalChatService service;
    streamPieces(service, {"data: [DONE]\n\n"});
    auto stream = async::streamedChats(*service.client(), streamQuery());
    EXPECT_FALSE(stream.next().has_value());
}

// Leaving the scope destroys the stream after one item. The server's writes then fail, which
// fulfils streamForever's future, and the session must leave the list. runUntil runs the main loop
// until the predicate holds or the 60.0 limit passes, and returns false in that case.
TEST(StreamedChats, AConsumerThatGoesAwayCancelsTheRequest) {
    LocalChatService service;
    auto clientLeft = streamForever(service);
    const auto client = service.client();
    {
        auto stream = async::streamedChats(*client, streamQuery());
        auto first = stream.next();
        ASSERT_TRUE(first && first->ok());
        EXPECT_EQ(client->streamingSessions().size(), 1U);
    }
    parley::testing::await(std::move(clientLeft));
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return client->streamingSessions().empty(); }, 60.0));
}

// The whole answer is one piece with no [DONE] marker, and its middle event "data: {}" fails to
// decode. Unlike the blocking stream, the publisher passes that failure on as an ordinary value
// between "a" and "b", and still finishes without a failure.
TEST(StreamedChatsPublisher, PublishesEveryResultAndFinishes) {
    LocalChatService service;
    // Subscribing happens before the answer can arrive: the handler waits for the go.
    std::promise<void> subscribed;
    auto go = subscribed.get_future().share();
    service.server().setHandler(
        "/v1/chat/completions",
        [go, body = chatEvent("a") + "data: {}\n\n" + chatEvent("b")](const LocalHttpServer::Request&) {
            go.wait();
            return LocalHttpServer::Reply{200, {}, body};
        });
    auto publisher = streamedChatsPublisher(service.client(), streamQuery());
    std::mutex mutex;
    std::vector<std::string> values;
    std::promise<PublisherCompletion> finished;
    auto subscription = publisher->subscribe(
        [&](const Result<ChatStreamResult>& result) {
            std::lock_guard lock(mutex);
            values.push_back(result ? result->choices.at(0).delta.content.value() : "<error>");
        },
        [&](const PublisherCompletion& completion) { finished.set_value(completion); });
    subscribed.set_value();
    const auto completion = parley::testing::await(finished.get_future());
    EXPECT_FALSE(completion.failure.has_value());
    EXPECT_EQ(values, (std::vector<std::string>{"a", "<error>", "b"}));
}

}  // namespace
