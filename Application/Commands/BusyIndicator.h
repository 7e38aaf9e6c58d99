#pragma once

namespace scrivloom {

// A progress indicator that follows the process-wide busy count.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void startAnimation() = 0;
    virtual void stopAnimation() = 0;
};

}  // namespace scrivloom
