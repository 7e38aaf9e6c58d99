/*
 * Tests where and when Http::Session runs completions, and what happens to them when the session
 * ends. Each fixture case runs twice: once with completions on the worker and once with a serial
 * completion queue. In both runs a POST to a silent peer stays in flight, so with the queue every
 * completion is handed to it. The cases cover a completion that starts the next transfer, destroys
 * its session, or blocks while the session is destroyed or a task is cancelled. A separate test
 * checks that the queue takes a completion only while another transfer is in flight. Every wait is
 * bounded by 20 s.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/HttpSession.h"
#include "Platform/Foundation/UrlError.h"
#include "tests/Platform/Foundation/HttpSessionTestSupport.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RawTcpPeer.h"

namespace {

using platform::Http::Session;
using platform::Http::SessionConfiguration;
using sessiontest::openSocketsTo;
using sessiontest::post;
using support::LocalHttpServer;

// Bounds each wait at 20 s, so a lost completion fails the test instead of stalling it.
template <typename T>
bool arrives(std::future<T>& future) {
    return future.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// Fulfils its promise when the completion that holds it is dropped.
struct DropSignal {
    std::promise<void> dropped;
    // Runs when the last shared_ptr to it goes, that is, when the session drops the completion
    // lambda holding it.
    ~DropSignal() { dropped.set_value(); }
};

// A completion that must never run, and the signal of its being dropped.
struct NeverCalled {
    std::future<void> dropped;
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    // The only holder of the signal is the completion made here.
    platform::Http::TaskCompletion completion() {
        // Only the returned lambda holds the signal, so the future becomes ready exactly when that
        // lambda is destroyed. This happens whether the lambda ran or not.
        auto signal = std::make_shared<DropSignal>();
        dropped = signal->dropped.get_future();
        // The counter is shared, so it can still be read after the lambda is gone. A count of 0
        // with a ready future means the completion was dropped unrun.
        return [signal, calls = calls](auto, auto, auto) { ++*calls; };
    }
};

// Every case runs twice: with completions always on the worker, and with a
// completion queue. A transfer to a silent peer stays in flight throughout,
// so with the queue every completion is handed to it.
class HttpSessionCompletions : public testing::TestWithParam<bool> {
protected:
    HttpSessionCompletions() { server.setHandler("/echo", LocalHttpServer::Reply{200, {}, "ok"}); }

    SessionConfiguration configuration() {
        SessionConfiguration made;
        // The true parameter is the queue mode.
        if (GetParam()) {
            made.completionQueue = queue;
        }
        return made;
    }
    // Whether the calling completion runs where this mode puts it.
    bool runsWhereItShould() const { return queue->isCurrent() == GetParam(); }

    // One serial queue per fixture. `isCurrent` tells whether the calling code runs on it.
    std::shared_ptr<platform::Queue> queue = platform::Dispatch::makeSerialQueue("test.http.completions");
    LocalHttpServer server;
    // A peer that accepts the connection but never answers, so a request to it stays in flight.
    support::RawTcpPeer silent;
};

TEST_P(HttpSessionCompletions, ACompletionMayStartTheNextTransfer) {
    Session session(configuration());
    NeverCalled held;
    // Keeps a transfer in flight, so in queue mode every later completion goes to the queue.
    session.dataTask(post(silent.url("/"), "held"), held.completion());
    // Touched by the completions only, each started by the one before.
    std::vector<long> statuses;
    bool placed = true;
    std::promise<void> finished;
    std::function<void()> sendNext = [&] {
        // The body is the count so far: "0", then "1", then "2".
        session.dataTask(post(server.url("/echo"), std::to_string(statuses.size())),
                         [&](auto, auto response, auto) {
                             statuses.push_back(response ? response->status : -1);
                             placed = placed && runsWhereItShould();
                             // After the third status the chain stops and the promise is
                             // fulfilled.
                             if (statuses.size() < 3) {
                                 sendNext();
                             } else {
                                 finished.set_value();
                             }
                         });
    };
    sendNext();
    auto done = finished.get_future();
    ASSERT_TRUE(arrives(done));
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200}));
    EXPECT_TRUE(placed);
    // Exactly three requests reach the server, one per completion.
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_P(HttpSessionCompletions, ACompletionMayDestroyItsSession) {
    auto session = std::make_unique<Session>(configuration());
    NeverCalled held;
    session->dataTask(post(silent.url("/"), "held"), held.completion());
    struct Seen {
        bool placed = false;
        bool heldEnded = false;
    };
    std::promise<Seen> destroyed;
    session->dataTask(post(server.url("/echo"), "x"), [&](auto, auto, auto) {
        Seen seen;
        seen.placed = runsWhereItShould();
        // Destroying the session from inside one of its own completions must not hang or crash.
        session.reset();
        // The transfer still in flight ended with the session, without its completion.
        seen.heldEnded = held.dropped.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                         openSocketsTo(silent.port()) == 0;
        destroyed.set_value(seen);
    });
    auto done = destroyed.get_future();
    ASSERT_TRUE(arrives(done));
    const Seen seen = done.get();
    EXPECT_TRUE(seen.placed);
    EXPECT_TRUE(seen.heldEnded);
    // The held transfer ended without its completion being called.
    EXPECT_EQ(held.calls->load(), 0);
}

TEST_P(HttpSessionCompletions, DestroyingTheSessionDoesNotWaitForACompletionThatWaitsForTheDestroyer) {
    auto session = std::make_unique<Session>(configuration());
    NeverCalled held;
    session->dataTask(post(silent.url("/"), "held"), held.completion());
    std::mutex destroyerLock;
    // The test thread holds this lock, so the completion blocks on it until `holding.unlock()`.
    std::unique_lock holding(destroyerLock);
    std::promise<void> entered;
    std::promise<void> left;
    session->dataTask(post(server.url("/echo"), "x"), [&](auto, auto, auto) {
        entered.set_value();
        { const std::lock_guard waitsForTheDestroyer(destroyerLock); }
        left.set_value();
    });
    auto inCompletion = entered.get_future();
    ASSERT_TRUE(arrives(inCompletion));
    // If the destructor waited for the running completion, this would never return. The completion
    // waits for this thread's lock.
    session.reset();
    // Ended by the destructor, though the completion still runs.
    EXPECT_EQ(held.dropped.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(openSocketsTo(silent.port()), 0);
    // Lets the blocked completion finish, after the session is gone.
    holding.unlock();
    auto completionLeft = left.get_future();
    ASSERT_TRUE(arrives(completionLeft));
    EXPECT_EQ(held.calls->load(), 0);
}

TEST_P(HttpSessionCompletions, CancellingWhileACompletionRunsEndsTheTaskOnceAfterIt) {
    auto session = std::make_unique<Session>(configuration());
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> order;
    const auto note = [&](const std::string& what) {
        std::lock_guard lock(mutex);
        order.push_back(what);
        changed.notify_all();
    };
    // The transfer to cancel. It goes to the silent peer, so only cancellation can end it.
    const auto cancelled = session->dataTask(post(silent.url("/"), "held"), [&](auto, auto, auto error) {
        note("ended with " + std::to_string(error ? error->code : 0));
    });
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    // This completion blocks until released, so both cancel calls below happen while it runs.
    session->dataTask(post(server.url("/echo"), "x"), [&](auto, auto response, auto) {
        entered.set_value();
        released.wait_for(std::chrono::seconds(20));
        note("answered " + std::to_string(response ? response->status : -1));
    });
    auto inCompletion = entered.get_future();
    ASSERT_TRUE(arrives(inCompletion));
    // Two cancels of the same id while a completion runs must still end the task only once.
    session->cancel(cancelled);
    session->cancel(cancelled);
    release.set_value();
    {
        std::unique_lock lock(mutex);
        // Waits for both notes. If it times out, the ElementsAre check below reports what is
        // missing.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return order.size() >= 2; });
    }
    session.reset();
    // Drains anything already handed to the queue, so no completion writes `order` after the
    // check.
    queue->sync([] {});
    std::lock_guard lock(mutex);
    // Two elements exactly: the running completion finishes first, then the cancelled task ends
    // once with kCancelled.
    EXPECT_THAT(order, testing::ElementsAre("answered 200",
                                            "ended with " + std::to_string(platform::UrlError::kCancelled)));
}

INSTANTIATE_TEST_SUITE_P(Modes, HttpSessionCompletions, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Names the instances after their mode, for example
                             // Modes/HttpSessionCompletions.ACompletionMayStartTheNextTransfer/WithACompletionQueue.
                             return info.param ? "WithACompletionQueue" : "OnTheWorker";
                         });

TEST(HttpSessionCompletionQueue, TakesOnlyCompletionsThatWouldHoldUpOtherTransfers) {
    LocalHttpServer server;
    server.setHandler("/echo", LocalHttpServer::Reply{200, {}, "ok"});
    support::RawTcpPeer silent;
    const auto queue = platform::Dispatch::makeSerialQueue("test.http.completions");
    SessionConfiguration configuration;
    configuration.completionQueue = queue;
    Session session(configuration);
    struct Watched {
        Session::TaskId id = 0;
        std::future<bool> onQueue;
    };
    const auto send = [&](const std::string& url) {
        // Each task gets its own promise. The completion records whether it ran on the queue.
        auto place = std::make_shared<std::promise<bool>>();
        Watched watched{0, place->get_future()};
        watched.id = session.dataTask(
            post(url, "x"), [place, queue](auto, auto, auto) { place->set_value(queue->isCurrent()); });
        return watched;
    };

    // In flight until cancelled, so the next answer arrives while another transfer is pending.
    auto held = send(silent.url("/"));
    auto whileHeld = send(server.url("/echo"));
    ASSERT_TRUE(arrives(whileHeld.onQueue));
    // With the held transfer pending, the answer's completion goes to the queue.
    EXPECT_TRUE(whileHeld.onQueue.get()) << "answered while another transfer was in flight";
    // Nothing waits on the queue once its items are done.
    queue->sync([] {});
    // The held task is now the only transfer, so its cancellation completion runs off the queue.
    session.cancel(held.id);
    ASSERT_TRUE(arrives(held.onQueue));
    EXPECT_FALSE(held.onQueue.get()) << "cancelled with nothing else in flight";
    // With nothing else in flight, this answer's completion also runs off the queue.
    auto alone = send(server.url("/echo"));
    ASSERT_TRUE(arrives(alone.onQueue));
    EXPECT_FALSE(alone.onQueue.get()) << "answered alone";
}

}  // namespace
