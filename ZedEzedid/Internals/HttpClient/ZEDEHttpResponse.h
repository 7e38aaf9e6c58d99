#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zedezedid {

// The head of one HTTP answer: the final URL after redirects, the status and
// the header fields as received.
struct ZEDEHttpResponse {
    std::string url;
    long statusCode = 0;
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header whose name equals `name` without regard to
    // case; nothing when the answer has none.
    std::optional<std::string> valueForHeader(std::string_view name) const;
};

}  // namespace zedezedid
