#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "Parley/Parley.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificate.h"

namespace parley::testing {

// A chat-completion service on 127.0.0.1 that speaks HTTPS with a certificate made for the test,
// and the client configuration that reaches it (trusting only that certificate).
class LocalChatService {
public:
    LocalChatService();

    support::LocalHttpServer& server() { return *server_; }
    // Token "sk-test-secret", no organization, a 30-second timeout.
    Parley::Configuration configuration(std::optional<std::string> organization = std::nullopt) const;
    std::shared_ptr<Parley> client(std::optional<std::string> organization = std::nullopt) const;

    // Answers every request for `path` with `status` and `body` as JSON.
    void answer(const std::string& path, int status, const std::string& body);
    // What a trickling answer has come to. Each change also posts to the
    // main queue, so that platform::MainLoop::runUntil sees it at once.
    struct Trickling {
        std::atomic<bool> answering{false};
        std::atomic<bool> clientLeft{false};
    };
    // Answers every request for `path` as a service that trickles does: the
    // status and headers, then a blank every 20 ms and never the end, so a
    // client's limit on silence never comes.
    std::shared_ptr<const Trickling> trickle(const std::string& path);

private:
    support::TempDir dir_;
    support::TestCertificate certificate_;
    std::unique_ptr<support::LocalHttpServer> server_;
};

inline constexpr const char* kToken = "sk-test-secret";

// Waits for a future of the client (bounded, so a fault fails instead of hanging).
template <class T>
T await(std::future<T> future) {
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        throw std::runtime_error("the client never completed");
    }
    return future.get();
}

// A completion that fulfils a promise, and the future to wait on.
template <class R>
struct Captured {
    std::shared_ptr<std::promise<Result<R>>> promise = std::make_shared<std::promise<Result<R>>>();
    std::future<Result<R>> future = promise->get_future();

    std::function<void(Result<R>)> completion() {
        return [promise = promise](Result<R> result) { promise->set_value(std::move(result)); };
    }
    Result<R> get() { return await(std::move(future)); }
};

// The body of a chat answer with one choice holding `content`.
std::string chatAnswer(const std::string& content);
// One streamed chat event whose delta carries `content`, as "data: {...}\n\n".
std::string chatEvent(const std::string& content);

}  // namespace parley::testing
