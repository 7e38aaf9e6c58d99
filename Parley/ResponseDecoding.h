#pragma once

#include <optional>

#include "Parley/APIErrorCoding.h"
#include "Parley/JsonCoding.h"
#include "Parley/Result.h"
#include "Parley/URLSession.h"

namespace parley {

// How an ordinary answer becomes a result, in this order:
// 1. a transport error is the failure, whatever bytes came with it;
// 2. an answer with a status outside 2xx is a failure: the service's error object
//    (APIErrorResponse) when the body is one, else HttpStatusError;
// 3. no body at all is ParleyError::emptyData (an empty body is a body, and fails
//    to decode in step 4);
// 4. the body decoded as R is the success; else the service's error object when the
//    body is one; else R's decoding error.
template <class R>
Result<R> decodeResponse(const std::optional<Bytes>& data, const std::optional<URLResponse>& response,
                         const std::optional<Error>& error) {
    if (error) {
        return *error;
    }
    const long status = response ? response->statusCode : 200;
    if (status < 200 || status > 299) {
        if (data) {
            if (auto serviceError = json::decode<APIErrorResponse>(*data)) {
                return Error(std::move(serviceError).value());
            }
        }
        return Error(HttpStatusError{status});
    }
    if (!data) {
        return Error(ParleyError::emptyData);
    }
    auto result = json::decode<R>(*data);
    if (result) {
        return result;
    }
    if (auto serviceError = json::decode<APIErrorResponse>(*data)) {
        return Error(std::move(serviceError).value());
    }
    return result;
}

}  // namespace parley
