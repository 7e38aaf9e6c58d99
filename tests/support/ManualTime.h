#pragma once

#include <memory>

#include "Platform/Foundation/Clock.h"

namespace support {

// Installs a manual dispatch clock for the lifetime of the object and puts the
// previous clock back afterwards. Tests then move time with
// platform::MainLoop::advance(seconds) instead of sleeping.
class ManualTime {
public:
    ManualTime();
    ~ManualTime();
    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;

    platform::ManualClock& clock() { return *clock_; }

private:
    std::shared_ptr<platform::ManualClock> clock_;
    std::shared_ptr<platform::Clock> previous_;
};

}  // namespace support
