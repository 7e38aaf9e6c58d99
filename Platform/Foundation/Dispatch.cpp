#include "Platform/Foundation/Dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Platform/Foundation/DispatchRuntime.h"
#include "Platform/Foundation/DispatchTimer.h"
#include "Platform/Foundation/GlobalQueue.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace platform {
namespace {

// Until bindMainThread says otherwise, the main thread is the one that loaded
// the program (static initialisation runs there, before main()).
const std::thread::id loadingThread = std::this_thread::get_id();

// A repeating timer with no interval would fire endlessly at one instant.
constexpr double kShortestRepeat = 1e-3;

detail::GlobalQueue& globalQueue() {
    static auto* queue = new detail::GlobalQueue(std::max(2U, std::thread::hardware_concurrency()));
    return *queue;
}

}  // namespace

namespace detail {

MainQueue& mainQueue() {
    static auto* queue = new MainQueue(loadingThread);
    return *queue;
}

TimerScheduler& timerScheduler() {
    static auto* scheduler = new TimerScheduler(mainQueue());
    return *scheduler;
}

}  // namespace detail

namespace Dispatch {

Queue& main() {
    return detail::mainQueue();
}

Queue& global() {
    return globalQueue();
}

std::shared_ptr<Queue> makeSerialQueue(const std::string& label) {
    return std::make_shared<detail::SerialQueue>(label);
}

std::shared_ptr<TimerSource> makeTimer(Queue& queue, double seconds, bool repeating, Work handler,
                                       TimerTime time) {
    double interval = seconds > 0 ? seconds : 0.0;  // also turns NaN into 0
    if (repeating) {
        interval = std::max(interval, kShortestRepeat);
    }
    auto core = std::make_shared<detail::TimerCore>(queue, &queue == &main(), interval, repeating, time,
                                                    std::move(handler));
    return std::make_shared<detail::DispatchTimer>(std::move(core));
}

std::shared_ptr<TimerSource> scheduleTimer(Queue& queue, double seconds, bool repeating, Work handler,
                                           TimerTime time) {
    auto timer = makeTimer(queue, seconds, repeating, std::move(handler), time);
    timer->resume();
    return timer;
}

Clock& clock() {
    return detail::timerScheduler().clock();
}

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock) {
    return detail::timerScheduler().setClock(std::move(clock));
}

void bindMainThread(std::shared_ptr<MainLoopBinding> binding) {
    detail::mainQueue().bind(std::this_thread::get_id(), std::move(binding));
    detail::timerScheduler().announceMainDeadline();
}

int drainMain() {
    auto& queue = detail::mainQueue();
    if (!queue.isCurrent()) {
        std::fputs("Dispatch::drainMain called off the main thread\n", stderr);
        std::abort();
    }
    auto& scheduler = detail::timerScheduler();
    scheduler.releaseDueMain();
    // Only what is ready now: items posted while these run wait for the next
    // drain, so an item that re-posts itself cannot starve the event loop.
    auto batch = queue.takeReady();
    for (auto& item : batch) {
        item();
    }
    scheduler.announceMainDeadline();
    return static_cast<int>(batch.size());
}

double nextMainDeadline() {
    return detail::timerScheduler().secondsUntilNextMain();
}

}  // namespace Dispatch
}  // namespace platform
