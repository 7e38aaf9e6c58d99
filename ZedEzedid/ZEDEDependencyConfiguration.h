#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zedezedid {

class ZEDEHttpClientProtocol;

// Lets the host replace parts of the client before it starts.
class ZEDEDependencyConfiguration {
public:
    // The HTTP client the channel group sends through; nothing (the default)
    // makes the client build its own. Read once, when the client is first
    // configured. Any thread.
    static std::shared_ptr<ZEDEHttpClientProtocol> httpClient();
    static void setHttpClient(std::shared_ptr<ZEDEHttpClientProtocol> httpClient);

    // The endpoints used while the application set no log URL: the logs
    // endpoint's base URL and the Dev Ozederiro base URL. The client has no
    // built-in host: with nothing here, logs are stored and not sent. Read
    // when the client is first configured. Any thread.
    static std::optional<std::string> ingestionBaseUrl();
    static void setIngestionBaseUrl(const std::optional<std::string>& baseUrl);
    static std::optional<std::string> devOzederiroBaseUrl();
    static void setDevOzederiroBaseUrl(const std::optional<std::string>& baseUrl);
};

}  // namespace zedezedid
