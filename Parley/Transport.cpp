/*
 * Translates between the client's URLRequest and the platform Http layer. httpRequest copies each
 * field across and attaches the shared cancel flag. transportError maps the failure kind of a
 * failed response to a TransportError and keeps the platform's error text.
 */
#include "Parley/Transport.h"

namespace parley::detail {

platform::Http::Request httpRequest(const URLRequest& request, std::shared_ptr<std::atomic<bool>> cancel) {
    platform::Http::Request http;
    http.method = request.method;
    http.url = request.url;
    http.headers = request.headers;
    http.body = request.body;
    // The timeout becomes an idle limit, so a slow answer that keeps sending is not cut off.
    http.idleTimeoutSeconds = request.timeoutInterval;
    http.trustedCertificatesFile = request.trustedCertificatesFile;
    http.cancel = std::move(cancel);
    return http;
}

TransportError transportError(const platform::Http::Response& response) {
    using Failure = platform::Http::Response::Failure;
    switch (response.failure) {
        case Failure::cancelled:
            return {TransportError::Kind::cancelled, response.error};
        case Failure::timedOut:
            return {TransportError::Kind::timedOut, response.error};
        case Failure::cannotFindHost:
            return {TransportError::Kind::cannotFindHost, response.error};
        case Failure::cannotConnect:
            return {TransportError::Kind::cannotConnect, response.error};
        case Failure::connectionLost:
            return {TransportError::Kind::connectionLost, response.error};
        // A response that carries error text but reports no failure kind is still classed as
        // other.
        case Failure::none:
        case Failure::other:
            break;
    }
    return {TransportError::Kind::other, response.error};
}

}  // namespace parley::detail
