/*
 * Builds the URLRequest for the two kinds of request, JSON bodies and multipart form bodies. Both
 * set the url, method and timeout, a bearer Authorization header, and the organization header only
 * when one is given. The JSON form encodes its body anew on each call and returns the encoder's
 * error in place of a request. The multipart form draws a fresh boundary on each call and passes
 * it to the body writer.
 */
#include "Parley/RequestBuilders.h"

#include "Parley/Uuid.h"

namespace parley::detail {
namespace {

constexpr const char* kOrganizationHeader = "Parley-Organization";

void authorize(URLRequest& request, const std::string& token,
               const std::optional<std::string>& organizationIdentifier) {
    // The token is appended as it is, so an empty token gives "Bearer " with nothing after it.
    request.setHeader("Authorization", "Bearer " + token);
    if (organizationIdentifier) {
        request.setHeader(kOrganizationHeader, *organizationIdentifier);
    }
}

}  // namespace

JSONRequestCore::JSONRequestCore(std::optional<BodyEncoder> body, std::string url, std::string method)
    : body_(std::move(body)), url_(std::move(url)), method_(std::move(method)) {}

Result<URLRequest> JSONRequestCore::makeURLRequest(const std::string& token,
                                                   const std::optional<std::string>& organizationIdentifier,
                                                   double timeoutInterval) const {
    URLRequest request;
    request.url = url_;
    request.timeoutInterval = timeoutInterval;
    // Set even when there is no body to describe.
    request.setHeader("Content-Type", "application/json");
    authorize(request, token, organizationIdentifier);
    request.method = method_;
    if (body_) {
        // The encoder runs on every call, so the body is re-encoded each time a request is made.
        auto text = (*body_)();
        if (!text) {
            return text.error();
        }
        // With no encoder the body stays absent rather than empty.
        request.body = Bytes(text->begin(), text->end());
    }
    return request;
}

MultipartFormDataRequestCore::MultipartFormDataRequestCore(BodyWriter body, std::string url,
                                                           std::string method)
    : body_(std::move(body)), url_(std::move(url)), method_(std::move(method)) {}

Result<URLRequest> MultipartFormDataRequestCore::makeURLRequest(
    const std::string& token, const std::optional<std::string>& organizationIdentifier,
    double timeoutInterval) const {
    URLRequest request;
    request.url = url_;
    // One boundary value serves both the Content-Type header and the body writer; if they
    // differed, the form could not be parsed.
    const std::string boundary = makeUuidString();
    request.timeoutInterval = timeoutInterval;
    request.method = method_;
    // These are the same headers authorize sets, but here Content-Type falls between Authorization
    // and the organization header.
    request.setHeader("Authorization", "Bearer " + token);
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    if (organizationIdentifier) {
        request.setHeader(kOrganizationHeader, *organizationIdentifier);
    }
    request.body = body_(boundary);
    return request;
}

}  // namespace parley::detail
