#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Parley/Error.h"
#include "Parley/MultipartFormData.h"
#include "Platform/Foundation/Http.h"

namespace parley {

// A request as the client hands it to the transport.
struct URLRequest {
    std::string url;
    std::string method = "GET";
    platform::Http::Headers headers;
    // Absent: the request has no body at all.
    std::optional<Bytes> body;
    // Seconds that connecting, or any silence while the answer comes in, may last.
    double timeoutInterval = 60.0;
    // A PEM file of the authorities to trust instead of the system's (tests); empty: the system's.
    std::string trustedCertificatesFile;

    // The value of the first header called `name` (compared without case), or nothing.
    std::optional<std::string> header(std::string_view name) const;
    // Replaces every header called `name` by one with `value`, or adds it.
    void setHeader(const std::string& name, const std::string& value);
};

// What the transport tells about the answer beside its body.
struct URLResponse {
    long statusCode = 0;
};

// A transfer that has been made but does nothing until resumed.
class URLSessionDataTaskProtocol {
public:
    virtual ~URLSessionDataTaskProtocol() = default;
    // Starts the transfer; a second call does nothing.
    virtual void resume() = 0;
    // Stops the transfer; its handler then reports a cancelled transport error.
    virtual void cancel() = 0;
};

// Runs the client's ordinary (not streamed) requests.
class URLSessionProtocol {
public:
    // Called once when the task ends, never on the caller's thread: with the body
    // (absent when the answer has none, which is not the same as an empty body),
    // the response, and the transport's error.
    using CompletionHandler = std::function<void(
        std::optional<Bytes> data, std::optional<URLResponse> response, std::optional<Error> error)>;

    virtual ~URLSessionProtocol() = default;
    virtual std::shared_ptr<URLSessionDataTaskProtocol> dataTask(URLRequest request,
                                                                 CompletionHandler handler) = 0;
};

// The process-wide session over libcurl: each resumed task runs on a worker of
// the global dispatch queue, and its handler runs there.
std::shared_ptr<URLSessionProtocol> sharedURLSession();

}  // namespace parley
