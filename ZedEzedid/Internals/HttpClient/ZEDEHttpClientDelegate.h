#pragma once

#include <string>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// Told by an HTTP client about each attempt it is about to make.
class ZEDEHttpClientDelegate {
public:
    virtual ~ZEDEHttpClientDelegate() = default;

    // Called just before every attempt of a call (first try and each retry),
    // under the client's lock: it must not call back into the client.
    virtual void willSendHTTPRequestToURL(const std::string& url, const ZEDEStringDictionary& headers) = 0;
};

}  // namespace zedezedid
