#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/QueueRef.h"

namespace platform::detail {

// Orders pending deadlines: by time, then by the order they were set, so items
// due at the same moment run in the order they were scheduled.
struct DeadlineKey {
    double deadline = 0;
    std::uint64_t order = 0;
    auto operator<=>(const DeadlineKey&) const = default;
};

// What the scheduler keeps of a timer. The handler runs through a copy of the
// shared pointer, so it stays valid while a fire is on its way to the queue even
// if the TimerSource has gone meanwhile.
struct TimerCore {
    enum class State { Suspended, Armed, Done };

    TimerCore(Queue& queue, bool main, double interval, bool repeating, TimerTime time, Work handler)
        : target(QueueRef::to(queue)),
          onMain(main),
          interval(interval),
          repeating(repeating),
          countsSleep(time == TimerTime::Wall),
          handler(std::move(handler)) {}

    // Runs the handler unless the timer was cancelled after this fire was handed over.
    void fire() const {
        if (!cancelled.load()) {
            handler();
        }
    }

    const QueueRef target;
    const bool onMain;
    const double interval;
    const bool repeating;
    // Set in wall-clock time: the machine's sleep counts towards the interval.
    const bool countsSleep;
    const Work handler;
    std::atomic<bool> cancelled{false};

    // Guarded by the scheduler's lock.
    State state = State::Suspended;
    DeadlineKey key;
};

// The TimerSource handed out by Dispatch::makeTimer.
class DispatchTimer final : public TimerSource {
public:
    explicit DispatchTimer(std::shared_ptr<TimerCore> core) : core_(std::move(core)) {}
    ~DispatchTimer() override { cancel(); }
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    void resume() override;
    void cancel() override;
    bool isCancelled() const override { return core_->cancelled.load(); }

private:
    std::shared_ptr<TimerCore> core_;
};

}  // namespace platform::detail
