/*
 * Decides how the HTTP client treats an outcome: success, a status worth retrying, a lost network
 * or a failed secure connection. It also masks secrets for logs, counting in UTF-16 units through
 * the ZEDEUtf16 helpers while cutting the UTF-8 text by bytes.
 */
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpUtil.h"

#include "Platform/Foundation/UrlError.h"
#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"

namespace zedezedid {
namespace {

// Only errors of the session's URL error domain are classified, so an equal code from another
// domain, or no error at all, gives false.
bool isUrlError(const std::optional<ZEDEError>& error) {
    return error && error->domain == platform::UrlError::kDomain;
}

}  // namespace

bool ZEDEHttpUtil::isSuccessStatusCode(long statusCode) {
    return statusCode >= 200 && statusCode < 300;
}

bool ZEDEHttpUtil::isRecoverableError(long statusCode) {
    return statusCode >= 500 || statusCode == 408 || statusCode == 429 || statusCode == 0;
}

bool ZEDEHttpUtil::isNoInternetConnectionError(const std::optional<ZEDEError>& error) {
    return isUrlError(error) && (error->code == platform::UrlError::kNotConnectedToInternet ||
                                 error->code == platform::UrlError::kNetworkConnectionLost);
}

bool ZEDEHttpUtil::isSSLConnectionError(const std::optional<ZEDEError>& error) {
    return isUrlError(error) && error->code >= -2000 && error->code <= -1200;
}

std::string ZEDEHttpUtil::hideSecret(std::string_view secret) {
    const std::size_t units = ZEDEUtf16Length(secret);
    // Example: 12 units give 4 masked units and 8 kept; 5 units give all 5 masked.
    const std::size_t hidden = units <= 8 ? units : units - 8;
    const std::string head = ZEDETruncateUtf16(secret, hidden);
    std::size_t headUnits = ZEDEUtf16Length(head);
    // head.size() counts bytes, so rest starts in the UTF-8 text right after the truncated prefix.
    std::string_view rest = secret.substr(head.size());
    if (headUnits < hidden) {
        // A character outside the basic plane straddles the boundary: it is
        // masked whole (two "*"), never split into half a surrogate pair.
        rest.remove_prefix(ZEDETruncateUtf16(rest, 2).size());
        headUnits += 2;
    }
    // Writes one "*" per masked UTF-16 unit: "abcdefghijkl" becomes "****efghijkl".
    return std::string(headUnits, '*') + std::string(rest);
}

std::string ZEDEHttpUtil::hideSecretInString(std::string_view text, std::string_view secret) {
    // An empty secret would match at every position, so the text comes back unchanged.
    if (secret.empty()) {
        return std::string(text);
    }
    const std::string masked = hideSecret(secret);
    std::string result;
    std::size_t from = 0;
    // Each search starts after the previous match, so overlaps are masked once: "aaa" with secret
    // "aa" gives "**a".
    for (std::size_t found = text.find(secret); found != std::string_view::npos;
         found = text.find(secret, from)) {
        result.append(text.substr(from, found - from));
        result.append(masked);
        from = found + secret.size();
    }
    result.append(text.substr(from));
    return result;
}

}  // namespace zedezedid
