#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MemoryPressureTrigger.h"

namespace platform {

// Tells a queue when the system runs short of memory. A thread of the watch
// waits on a pressure trigger and hands `handler` to the queue once per
// event the trigger's acknowledge() counts as pressure. Where no trigger can
// be armed the watch is inert; that is logged once per trigger source, not
// for every watch.
class MemoryPressureWatch {
public:
    // Makes a trigger, or null with the reason. The process's source arms the
    // kernel's pressure-stall trigger on memoryPressureFiles(); tests put in
    // triggers they fire themselves.
    using TriggerSource = std::function<std::unique_ptr<MemoryPressureTrigger>(std::string* reason)>;

    // Starts watching with the current trigger source. `handler` runs on
    // `queue` after each event until the watch is cancelled or destroyed.
    // `queue` must outlive the watch unless it is the main or global queue
    // or a serial queue (those are held weakly).
    MemoryPressureWatch(Queue& queue, Work handler);
    // Cancels.
    ~MemoryPressureWatch();
    MemoryPressureWatch(const MemoryPressureWatch&) = delete;
    MemoryPressureWatch& operator=(const MemoryPressureWatch&) = delete;

    // True when a trigger was armed and the watch has not been cancelled.
    bool isWatching() const;
    // Stops the watch. Once it returns the handler does not run again, not
    // even for an event already handed to the queue. Safe to call twice; call
    // it from the watch's queue or from a thread that does not hold up that
    // queue.
    void cancel();

    // Installs `source` for watches started afterwards (the kernel's for
    // null) and answers the one it replaces.
    static TriggerSource setTriggerSource(TriggerSource source);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    int stopFd_ = -1;
};

}  // namespace platform
