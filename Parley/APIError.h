#pragma once

#include <optional>
#include <string>

namespace parley {

// A request that the transport finished without an error but also without any
// answer body (a body of zero bytes is a body; it is decoded and fails), or one
// whose address could not be made from the configured host. `emptyData` has
// only the generic description; `invalidURL` says that the host is not one.
enum class ParleyError { emptyData = 0, invalidURL = 1 };

// A streamed event that is not UTF-8 text or is too long to hold. `emptyContent` is never raised.
enum class StreamingError { unknownContent = 0, emptyContent = 1 };

// The error object that the service returns in an answer body.
struct APIError {
    std::string message;
    std::string type;
    std::optional<std::string> param;
    std::optional<std::string> code;

    // The service's message, with nothing added.
    const std::string& errorDescription() const { return message; }
    bool operator==(const APIError&) const = default;
};

// The envelope {"error": {...}} in which the service returns its error object.
struct APIErrorResponse {
    APIError error;

    // The inner error's message, with nothing added.
    const std::string& errorDescription() const { return error.message; }
    bool operator==(const APIErrorResponse&) const = default;
};

}  // namespace parley
