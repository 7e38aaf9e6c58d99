/*
 * Fetches a browser's DevTools tab list over HTTP on a background queue and hands the parsed tabs
 * back on the main queue.
 */
#include "Application/Integrations/DevToolsTabs.h"

#include <string>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Http.h"

namespace scrivloom {

namespace {

// A browser that listens answers at once; one that hangs must not keep the
// command waiting for long.
constexpr double kSilenceAllowed = 5.0;

std::optional<TabList> askForTabs(int port) {
    platform::Http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/json/list";
    request.idleTimeoutSeconds = kSilenceAllowed;
    QByteArray body;
    bool tooLarge = false;
    const platform::Http::Response response =
        platform::Http::send(request, [&](long, std::span<const std::uint8_t> chunk) {
            if (body.size() + chunk.size() > kLargestDevToolsAnswer) {
                tooLarge = true;
                return false;
            }
            body.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size()));
            return true;
        });
    // Only an exact 200 with a complete, error-free body is parsed.
    if (tooLarge || !response.error.empty() || response.status != 200) {
        return std::nullopt;
    }
    return BrowserCommands::tabsFromDevToolsList(body);
}

}  // namespace

void fetchDevToolsTabs(int port, std::function<void(std::optional<TabList>)> completion) {
    platform::Dispatch::global().async([port, completion = std::move(completion)] {
        auto tabs = askForTabs(port);
        // The completion always runs on the main queue, even when the request failed.
        platform::Dispatch::main().async(
            [completion, tabs = std::move(tabs)]() mutable { completion(std::move(tabs)); });
    });
}

}  // namespace scrivloom
