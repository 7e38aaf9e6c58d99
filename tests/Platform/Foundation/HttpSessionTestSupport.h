#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/HttpSession.h"

namespace sessiontest {

inline platform::Http::SessionRequest post(const std::string& url, const std::string& body,
                                           platform::Http::Headers headers = {}) {
    platform::Http::SessionRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = std::move(headers);
    request.body = std::vector<std::uint8_t>(body.begin(), body.end());
    return request;
}

// This process's IPv4 sockets to `port` on the peer's side that are still
// open at our end (connected, or left by the peer and not yet closed).
inline int openSocketsTo(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    int open = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        if (colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port &&
            (state == "01" || state == "08")) {
            ++open;
        }
    }
    return open;
}

}  // namespace sessiontest
