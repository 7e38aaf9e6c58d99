/*
 * Builds a local HTTPS chat-completion endpoint for client tests. It makes a throwaway certificate
 * in a temporary folder, starts a TLS LocalHttpServer with it, and hands out client configurations
 * that reach the server's port and trust only that certificate. Each path gets either a fixed JSON
 * reply or a trickling stream whose progress shows in shared atomic flags. chatAnswer and
 * chatEvent render the JSON bodies a test installs or streams.
 */
#include "tests/support/LocalChatService.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "Platform/Foundation/Dispatch.h"

namespace parley::testing {

// dir_ is declared before certificate_, so the folder exists when the certificate is made in it. A
// failed openssl run throws before any server starts.
LocalChatService::LocalChatService() : certificate_(dir_) {
    if (!certificate_.made) {
        throw std::runtime_error("openssl could not make the test certificate");
    }
    server_ = std::make_unique<support::LocalHttpServer>(
        support::LocalHttpServer::Limits{},
        support::LocalHttpServer::Tls{certificate_.certificateFile, certificate_.keyFile});
}

Parley::Configuration LocalChatService::configuration(std::optional<std::string> organization) const {
    Parley::Configuration configuration(kToken, std::move(organization),
                                        "127.0.0.1:" + std::to_string(server_->port()), 30.0);
    configuration.trustedCertificatesFile = certificate_.certificateFile;
    return configuration;
}

std::shared_ptr<Parley> LocalChatService::client(std::optional<std::string> organization) const {
    return std::make_shared<Parley>(configuration(std::move(organization)));
}

void LocalChatService::answer(const std::string& path, int status, const std::string& body) {
    server_->setHandler(
        path, support::LocalHttpServer::Reply{status, {{"Content-Type", "application/json"}}, body});
}

std::shared_ptr<const LocalChatService::Trickling> LocalChatService::trickle(const std::string& path) {
    auto trickling = std::make_shared<Trickling>();
    server_->setHandler(path, [trickling](const support::LocalHttpServer::Request&) {
        support::LocalHttpServer::Reply reply{200, {{"Content-Type", "application/json"}}, ""};
        // The stream runs on the connection's thread. write answers false once the client is gone
        // or the server stops; that ends the loop and sets clientLeft.
        reply.stream = [trickling](const std::function<bool(std::string_view)>& write) {
            trickling->answering = true;
            // The empty task only wakes the main loop, so a runUntil condition that reads the
            // flags is checked again.
            platform::Dispatch::main().async([] {});
            while (write(" ")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            trickling->clientLeft = true;
            platform::Dispatch::main().async([] {});
        };
        return reply;
    });
    return trickling;
}

std::string chatAnswer(const std::string& content) {
    nlohmann::json answer = {
        {"id", "chatcmpl-1"},
        {"object", "chat.completion"},
        {"created", 1700000000},
        {"model", "gpt-3.5-turbo-0301"},
        {"choices",
         {{{"index", 0},
           {"message", {{"role", "assistant"}, {"content", content}}},
           {"finish_reason", "stop"}}}},
        {"usage", {{"prompt_tokens", 9}, {"completion_tokens", 12}, {"total_tokens", 21}}}};
    return answer.dump();
}

std::string chatEvent(const std::string& content) {
    nlohmann::json event = {{"id", "chatcmpl-2"},
                            {"object", "chat.completion.chunk"},
                            {"created", 1700000001},
                            {"model", "gpt-3.5-turbo"},
                            {"choices", {{{"index", 0}, {"delta", {{"content", content}}}}}}};
    return "data: " + event.dump() + "\n\n";
}

}  // namespace parley::testing
