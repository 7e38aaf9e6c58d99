#include "tests/support/SleepingTime.h"

#include "Platform/Foundation/Dispatch.h"

namespace support {

class SleepingTime::Clock final : public platform::Clock {
public:
    double now() const override { return uptime_.now(); }
    double nowCountingSleep() const override { return uptime_.now() + slept_.load(); }
    void sleep(double seconds) { slept_ = slept_.load() + seconds; }

private:
    platform::SystemClock uptime_;
    std::atomic<double> slept_{0};
};

SleepingTime::SleepingTime()
    : clock_(std::make_shared<Clock>()), previous_(platform::Dispatch::setClock(clock_)) {}

SleepingTime::~SleepingTime() {
    platform::Dispatch::setClock(previous_);
}

void SleepingTime::sleep(double seconds) {
    clock_->sleep(seconds);
    // The system ends the scheduler's wait when the machine wakes; here an
    // item due at once ends it.
    platform::Dispatch::global().asyncAfter(1e-6, [] {});
}

}  // namespace support
