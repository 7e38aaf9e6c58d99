#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

class ZEDEAnalyticsAuthenticationProvider;

// The application's answer to one token request: the token and when it
// expires. It may be called on any thread, at any time, and more than once;
// only the first call of the newest request counts.
using ZEDEAnalyticsAuthenticationCompletion =
    std::function<void(const std::optional<std::string>& token, const std::optional<Date>& expiryDate)>;

// The application object that signs the user in and fetches tokens.
class ZEDEAnalyticsAuthenticationProviderDelegate {
public:
    virtual ~ZEDEAnalyticsAuthenticationProviderDelegate() = default;
    virtual void authenticationProviderAcquireToken(
        ZEDEAnalyticsAuthenticationProvider& provider,
        ZEDEAnalyticsAuthenticationCompletion completionHandler) = 0;
};

}  // namespace zedezedid
