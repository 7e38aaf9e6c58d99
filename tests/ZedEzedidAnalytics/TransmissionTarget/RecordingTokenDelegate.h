#pragma once

#include <vector>

#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsAuthenticationProviderDelegate.h"

namespace zedetest {

// Keeps every completion handler it is given, for the test to call.
class RecordingTokenDelegate : public zedezedid::ZEDEAnalyticsAuthenticationProviderDelegate {
public:
    void authenticationProviderAcquireToken(
        zedezedid::ZEDEAnalyticsAuthenticationProvider&,
        zedezedid::ZEDEAnalyticsAuthenticationCompletion completion) override {
        requests.push_back(std::move(completion));
    }
    std::vector<zedezedid::ZEDEAnalyticsAuthenticationCompletion> requests;
};

}  // namespace zedetest
