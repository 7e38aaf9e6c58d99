/*
 * Reads the service's error object field by field through ObjectReader; the envelope reads its
 * "error" member as an APIError, passing `path` along.
 */
#include "Parley/APIErrorCoding.h"

namespace parley::json {

APIError Coding<APIError>::read(const Value& value, const std::string& path) {
    const ObjectReader reader(value, path);
    APIError error;
    error.message = reader.required<std::string>("message");
    error.type = reader.required<std::string>("type");
    error.param = reader.optional<std::string>("param");
    error.code = reader.optional<std::string>("code");
    return error;
}

APIErrorResponse Coding<APIErrorResponse>::read(const Value& value, const std::string& path) {
    return {ObjectReader(value, path).required<APIError>("error")};
}

}  // namespace parley::json
