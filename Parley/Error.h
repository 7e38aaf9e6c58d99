#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "Parley/APIError.h"

namespace parley {

// The transport could not finish the request.
struct TransportError {
    enum class Kind { cancelled, timedOut, cannotFindHost, cannotConnect, connectionLost, other };
    Kind kind = Kind::other;
    // The transport's own words; never holds a request header (so never the key).
    std::string message;
    bool operator==(const TransportError&) const = default;
};

// A JSON text that does not hold the expected value.
struct DecodingError {
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
    Kind kind = Kind::dataCorrupted;
    // Where the fault is, as keys and indices joined by dots ("choices.0.message.role").
    std::string codingPath;
    std::string debugDescription;
    bool operator==(const DecodingError&) const = default;
};

// A value that cannot be written as JSON (a number that is not finite).
struct EncodingError {
    std::string codingPath;
    std::string debugDescription;
    bool operator==(const EncodingError&) const = default;
};

// An answer with a status outside 2xx whose body is not the service's error object.
struct HttpStatusError {
    long statusCode = 0;
    bool operator==(const HttpStatusError&) const = default;
};

// Any error that the client reports: its own kinds (ParleyError, APIErrorResponse,
// StreamingError, HttpStatusError), the transport's, or the JSON coder's.
class Error {
public:
    using Kind = std::variant<ParleyError, APIErrorResponse, StreamingError, TransportError, DecodingError,
                              EncodingError, HttpStatusError>;

    template <class K>
    requires(!std::is_same_v<std::decay_t<K>, Error> && std::is_constructible_v<Kind, K>) Error(K kind)
        : kind_(std::move(kind)) {}

    template <class K>
    bool is() const {
        return std::holds_alternative<K>(kind_);
    }
    // The error as kind K, or null when it is of another kind.
    template <class K>
    const K* as() const {
        return std::get_if<K>(&kind_);
    }
    const Kind& kind() const { return kind_; }

    // The text to show a person. For the service's error object it is exactly the
    // service's message; for the other kinds a fixed sentence or the transport's words.
    std::string localizedDescription() const;

    bool operator==(const Error&) const = default;

private:
    Kind kind_;
};

}  // namespace parley
