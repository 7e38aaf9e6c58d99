#pragma once

#include "Parley/APIError.h"
#include "Parley/JsonCoding.h"

namespace parley::json {

// The service's error object is only read, never written: "message" and "type"
// are required strings, "param" and "code" optional strings (missing or null).
template <>
struct Coding<APIError> {
    static APIError read(const Value& value, const std::string& path);
};

// {"error": <error object>}
template <>
struct Coding<APIErrorResponse> {
    static APIErrorResponse read(const Value& value, const std::string& path);
};

}  // namespace parley::json
