/*
 * Implements the URL session over the platform Http layer. The shared session makes data tasks;
 * each task, once resumed, sends its request on the global dispatch queue and calls its handler
 * there. Each task shares its cancel flag with the Http request, so cancel can stop a transfer in
 * flight. Header lookup and replacement on URLRequest compare names without regard to case.
 */
#include "Parley/URLSession.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "Parley/Transport.h"
#include "Platform/Foundation/Dispatch.h"

namespace parley {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast to unsigned char keeps tolower defined for bytes above 127. For example,
        // "content-type" matches "Content-Type", while names of different lengths never match.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

class CurlDataTask final : public URLSessionDataTaskProtocol {
public:
    CurlDataTask(URLRequest request, URLSessionProtocol::CompletionHandler handler)
        : request_(std::move(request)), handler_(std::move(handler)) {}

    void resume() override {
        // The exchange makes resume one-shot even when two threads call it at once.
        if (resumed_.exchange(true)) {
            return;
        }
        platform::Dispatch::global().async(
            [request = std::move(request_), handler = std::move(handler_), cancel = cancel_] {
                auto response = platform::Http::send(detail::httpRequest(request, cancel));
                // Any error text counts as a failure: the handler then gets no data and no
                // response, only the error.
                if (!response.error.empty()) {
                    handler(std::nullopt, std::nullopt, Error(detail::transportError(response)));
                    return;
                }
                std::optional<Bytes> data;
                // hasBody separates an answer with no body (data left absent) from one with an
                // empty body.
                if (response.hasBody) {
                    data = std::move(response.body);
                }
                handler(std::move(data), URLResponse{response.status}, std::nullopt);
            });
    }

    // Only raises the shared flag; the handler still runs once Http::send returns.
    void cancel() override { cancel_->store(true); }

private:
    URLRequest request_;
    URLSessionProtocol::CompletionHandler handler_;
    std::atomic<bool> resumed_{false};
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

class CurlURLSession final : public URLSessionProtocol {
public:
    std::shared_ptr<URLSessionDataTaskProtocol> dataTask(URLRequest request,
                                                         CompletionHandler handler) override {
        return std::make_shared<CurlDataTask>(std::move(request), std::move(handler));
    }
};

}  // namespace

std::optional<std::string> URLRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

void URLRequest::setHeader(const std::string& name, const std::string& value) {
    // Removing every case-insensitive match before appending leaves exactly one such header,
    // placed last and spelled as in this call.
    std::erase_if(headers, [&](const auto& header) { return sameName(header.first, name); });
    headers.emplace_back(name, value);
}

std::shared_ptr<URLSessionProtocol> sharedURLSession() {
    // The session is made once, on the first call, and the same instance is returned each time.
    static const std::shared_ptr<URLSessionProtocol> shared = std::make_shared<CurlURLSession>();
    return shared;
}

}  // namespace parley
