/*
 * Gives client tests a shared setup: a loopback server to answer, a fake network monitor wrapped
 * for the client, a delegate that counts attempts, and a thread-safe record of completions. A test
 * configures the server, calls makeClient and sends. It then moves the manual clock and drains the
 * main queue so that timers and monitor notifications run. Results are read by waiting on the
 * server, the log or the completions.
 */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClient.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClientDelegate.h"
#include "tests/ZedEzedid/Internals/HttpClient/FakeReachability.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/Waiting.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ManualTime.h"

namespace zedetest {

// Counts the attempts a client announces.
class CountingDelegate : public zedezedid::ZEDEHttpClientDelegate {
public:
    // Runs on whichever thread the client announces from, hence the atomic counter; every attempt
    // is counted, retries included.
    void willSendHTTPRequestToURL(const std::string&, const zedezedid::ZEDEStringDictionary&) override {
        ++attempts;
    }
    std::atomic<int> attempts{0};
};

// What the completions of one send received.
struct Completion {
    std::optional<zedezedid::Data> data;
    std::optional<zedezedid::ZEDEHttpResponse> response;
    std::optional<zedezedid::ZEDEError> error;
};

class Completions {
public:
    // The returned handler captures this object, so it must outlive every call sent with it.
    // Results are appended in arrival order under the lock because completions arrive on other
    // threads.
    zedezedid::ZEDEHttpRequestCompletionHandler handler() {
        return [this](const auto& data, const auto& response, const auto& error) {
            std::lock_guard lock(mutex_);
            received_.push_back({data, response, error});
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    // Copies the entry out under the lock; an index past the end throws std::out_of_range from
    // vector::at.
    Completion at(std::size_t index) {
        std::lock_guard lock(mutex_);
        return received_.at(index);
    }

private:
    std::mutex mutex_;
    std::vector<Completion> received_;
};

// A client over a fake monitor with a manual dispatch clock, beside a loopback
// server. Messages of every level are captured.
class HttpClientFixture : public LoggerFixture {
protected:
    HttpClientFixture() { logEverything(); }
    // Ends the client first, while the delegate, completions and server it may still call into are
    // alive.
    ~HttpClientFixture() override { client.reset(); }

    // May be called again to replace the client with a fresh one over the same monitor, delegate
    // and completions.
    void makeClient(platform::Http::SessionConfiguration configuration = {}) {
        client =
            std::make_shared<zedezedid::ZEDEHttpClient>(std::nullopt, reachability, std::move(configuration));
        client->setDelegate(&delegate);
        // The monitor's first notification.
        platform::Dispatch::drainMain();
    }

    static bool waitFor(const std::function<bool()>& predicate, double seconds = 10.0) {
        return zedetest::waitFor(predicate, seconds);
    }
    static bool staysFalse(const std::function<bool()>& predicate) { return zedetest::staysFalse(predicate); }
    // True once at least times captured lines contain part, waiting up to the default ten seconds.
    bool logged(const std::string& part, std::size_t times = 1) {
        return waitFor([&] { return log.containing(part).size() >= times; });
    }
    // set calls the client's handler on this thread; draining then runs what that notification
    // queued on the main queue.
    void setNetwork(platform::Reachability::Status status) {
        monitor->set(status);
        platform::Dispatch::drainMain();
    }

    support::ManualTime time;
    std::shared_ptr<FakeReachability> monitor = std::make_shared<FakeReachability>();
    std::shared_ptr<zedezedid::ZEDE_Reachability> reachability =
        std::make_shared<zedezedid::ZEDE_Reachability>(monitor);
    support::LocalHttpServer server;
    CountingDelegate delegate;
    Completions completions;
    std::shared_ptr<zedezedid::ZEDEHttpClient> client;
};

}  // namespace zedetest
