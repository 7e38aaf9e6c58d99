/*
 * Builds a POST SessionRequest for the session tests from a URL, a body string copied byte for
 * byte, and optional headers.
 */
#pragma once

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

}  // namespace sessiontest
