#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ZedEzedid/Internals/Util/ZEDEError.h"

namespace zedezedid {

// The rules that the HTTP client, the channels and the ingestions share about
// statuses, transport errors and secrets in logs. Free of state.
class ZEDEHttpUtil {
public:
    // 200 to 299.
    static bool isSuccessStatusCode(long statusCode);
    // Worth another try: 500 and above, 408, 429, and 0 (no answer at all).
    static bool isRecoverableError(long statusCode);
    // A transport error of the HTTP session meaning the network is gone or the
    // connection was lost (-1009, -1005); false for nothing.
    static bool isNoInternetConnectionError(const std::optional<ZEDEError>& error);
    // A transport error of the HTTP session from the secure-connection range
    // (-2000 to -1200); false for nothing.
    static bool isSSLConnectionError(const std::optional<ZEDEError>& error);

    // The text with its characters but the last 8 replaced by "*" (all of them
    // for 8 or fewer), counted in UTF-16 units so the length is kept.
    static std::string hideSecret(std::string_view secret);
    // The text with every occurrence of `secret` masked by hideSecret.
    static std::string hideSecretInString(std::string_view text, std::string_view secret);
};

}  // namespace zedezedid
