/*
 * Turns each kind of Error into the sentence shown to a person. A private visitor has one call
 * operator per alternative of Error's variant, and std::visit in localizedDescription picks the
 * one that matches. The service's error object passes its own message through. Transport errors
 * map their known kinds to fixed sentences and fall back to the transport's words; every other
 * kind gets a fixed sentence, numbered where no wording exists.
 */
#include "Parley/Error.h"

namespace parley {
namespace {

// std::visit needs a call for every alternative of Error::Kind, so each kind added there needs a
// matching overload here.
struct Describe {
    std::string operator()(ParleyError error) const {
        // Only invalidURL has its own wording; any other value falls to the numbered form, e.g. a
        // value whose int is 3 reads "... (parley::ParleyError error 3.)".
        if (error == ParleyError::invalidURL) {
            return "The AI service host is not a valid host name, such as api.example.com or "
                   "api.example.com:8443.";
        }
        return "The operation couldn't be completed. (parley::ParleyError error " +
               std::to_string(static_cast<int>(error)) + ".)";
    }
    std::string operator()(const APIErrorResponse& error) const { return error.errorDescription(); }
    std::string operator()(StreamingError error) const {
        return "The operation couldn't be completed. (parley::StreamingError error " +
               std::to_string(static_cast<int>(error)) + ".)";
    }
    std::string operator()(const TransportError& error) const {
        switch (error.kind) {
            case TransportError::Kind::cancelled:
                return "cancelled";
            case TransportError::Kind::timedOut:
                return "The request timed out.";
            case TransportError::Kind::cannotFindHost:
                return "A server with the specified hostname could not be found.";
            case TransportError::Kind::cannotConnect:
                return "Could not connect to the server.";
            case TransportError::Kind::connectionLost:
                return "The network connection was lost.";
            // other has no fixed sentence, so it breaks out of the switch and the transport's own
            // message is returned, which may be empty.
            case TransportError::Kind::other:
                break;
        }
        return error.message;
    }
    std::string operator()(const DecodingError& error) const {
        // keyNotFound and valueNotFound read as missing data; typeMismatch and dataCorrupted read
        // as wrong format, and the coding path is not shown.
        const bool missing = error.kind == DecodingError::Kind::keyNotFound ||
                             error.kind == DecodingError::Kind::valueNotFound;
        return missing ? "The data couldn't be read because it is missing."
                       : "The data couldn't be read because it isn't in the correct format.";
    }
    std::string operator()(const EncodingError&) const {
        return "The data couldn't be written because it isn't in the correct format.";
    }
    std::string operator()(const HttpStatusError& error) const {
        return "The service answered with HTTP status " + std::to_string(error.statusCode) + ".";
    }
};

}  // namespace

std::string Error::localizedDescription() const {
    return std::visit(Describe{}, kind_);
}

}  // namespace parley
