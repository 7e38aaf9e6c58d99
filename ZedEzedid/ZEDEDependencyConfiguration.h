#pragma once

#include <memory>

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
};

}  // namespace zedezedid
