#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Parley/JsonCoding.h"
#include "Parley/MultipartFormData.h"
#include "Parley/Result.h"
#include "Parley/URLSession.h"

namespace parley {

namespace detail {

// Headers and body of a request whose body is JSON. Every request carries
// "Content-Type: application/json" (also one without a body), "Authorization:
// Bearer " followed by the token as it is (an empty token leaves "Bearer "), and
// "Parley-Organization" only when an organization is given.
class JSONRequestCore {
public:
    using BodyEncoder = std::function<Result<std::string>()>;

    JSONRequestCore(std::optional<BodyEncoder> body, std::string url, std::string method);

    // Fails only when the body cannot be encoded (a number that is not finite).
    Result<URLRequest> makeURLRequest(const std::string& token,
                                      const std::optional<std::string>& organizationIdentifier,
                                      double timeoutInterval) const;

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }

private:
    std::optional<BodyEncoder> body_;
    std::string url_;
    std::string method_;
};

// A request whose body is a multipart form with a fresh upper-case UUID as its
// boundary on every call ("Content-Type: multipart/form-data; boundary=" B).
class MultipartFormDataRequestCore {
public:
    using BodyWriter = std::function<Bytes(const std::string& boundary)>;

    MultipartFormDataRequestCore(BodyWriter body, std::string url, std::string method);

    // Never fails.
    Result<URLRequest> makeURLRequest(const std::string& token,
                                      const std::optional<std::string>& organizationIdentifier,
                                      double timeoutInterval) const;

private:
    BodyWriter body_;
    std::string url_;
    std::string method_;
};

}  // namespace detail

// A request description whose answer decodes as `R`, with an optional JSON body.
template <class R>
class JSONRequest : public detail::JSONRequestCore {
public:
    using ResultType = R;

    // A request without a body.
    JSONRequest(std::string url, std::string method)
        : JSONRequestCore(std::nullopt, std::move(url), std::move(method)) {}

    // A request whose body is `body` written as JSON.
    template <class Body>
    JSONRequest(Body body, std::string url, std::string method)
        : JSONRequestCore(BodyEncoder([body = std::move(body)] { return json::encode(body); }),
                          std::move(url), std::move(method)) {}
};

// A request description whose answer decodes as `R`, with a multipart form body.
template <class R>
class MultipartFormDataRequest : public detail::MultipartFormDataRequestCore {
public:
    using ResultType = R;

    template <MultipartFormDataBodyEncodable Body>
    MultipartFormDataRequest(Body body, std::string url, std::string method)
        : MultipartFormDataRequestCore(
              [body = std::move(body)](const std::string& boundary) { return body.encodeFormData(boundary); },
              std::move(url), std::move(method)) {}
};

}  // namespace parley
