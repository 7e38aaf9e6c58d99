#pragma once

#include <atomic>
#include <memory>

#include "Platform/Foundation/Clock.h"

namespace support {

// Installs a real-time dispatch clock for the lifetime of the object whose
// time counting sleep can be moved on, as a machine waking from a sleep finds
// it, and puts the previous clock back afterwards.
class SleepingTime {
public:
    SleepingTime();
    ~SleepingTime();
    SleepingTime(const SleepingTime&) = delete;
    SleepingTime& operator=(const SleepingTime&) = delete;

    // The machine sleeps for `seconds` and wakes: uptime stands still meanwhile,
    // and the dispatch layer reads its clocks again, as it does on waking.
    void sleep(double seconds);

private:
    class Clock;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<platform::Clock> previous_;
};

}  // namespace support
