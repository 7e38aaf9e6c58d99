/*
 * Watches for memory pressure on a thread of its own. A process-wide slot holds the trigger
 * source, and each watch's constructor asks it for a trigger. The constructor then starts a thread
 * that polls the trigger together with an eventfd used to stop it, and posts the handler to the
 * queue for each acknowledged event. cancel() sets the shared cancelled flag, signals the eventfd
 * and joins the thread; posted work checks the flag again before it runs.
 */
#include "Platform/Foundation/MemoryPressureWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/QueueRef.h"
#include "Platform/Foundation/ThreadStartHook.h"

namespace platform {
namespace {

std::unique_ptr<MemoryPressureTrigger> armKernelTrigger(std::string* reason) {
    return armMemoryPressureStallTrigger(memoryPressureFiles(), reason);
}

struct SourceSlot {
    std::mutex mutex;
    MemoryPressureWatch::TriggerSource source = &armKernelTrigger;
    // Whether this source's failure to arm was logged already.
    bool refusalLogged = false;
};

SourceSlot& sourceSlot() {
    static auto* slot = new SourceSlot;
    return *slot;
}

std::unique_ptr<MemoryPressureTrigger> makeTrigger() {
    SourceSlot& slot = sourceSlot();
    // The source runs under the slot's lock, so setTriggerSource waits for it, and a source must
    // not call setTriggerSource itself.
    std::lock_guard lock(slot.mutex);
    std::string reason;
    std::unique_ptr<MemoryPressureTrigger> trigger = slot.source(&reason);
    if (!trigger && !slot.refusalLogged) {
        slot.refusalLogged = true;
        Log::write(LOG_NOTICE, "Memory pressure is not watched: " + reason);
    }
    return trigger;
}

}  // namespace

struct MemoryPressureWatch::Shared {
    std::atomic<bool> cancelled{false};
    // The watch's thread stopped waiting (cancelled, or the trigger closed).
    std::atomic<bool> ended{false};
};

namespace {

// Waits for events until `stopFd` is signalled or the trigger closes.
void waitForPressure(MemoryPressureTrigger& trigger, int stopFd, const std::function<void()>& onEvent) {
    for (;;) {
        pollfd waits[2] = {{trigger.descriptor(), trigger.readyEvents(), 0}, {stopFd, POLLIN, 0}};
        // There is no timeout; an interrupted poll is retried, and any other failure ends the
        // thread.
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // A stop request wins even when a pressure event is ready at the same moment.
        if (waits[1].revents != 0) {
            return;
        }
        // The trigger is gone (its cgroup was removed): nothing more will come.
        if ((waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            Log::write(LOG_NOTICE, "Memory pressure is no longer watched: the trigger closed");
            return;
        }
        if ((waits[0].revents & trigger.readyEvents()) != 0 && trigger.acknowledge()) {
            onEvent();
        }
    }
}

}  // namespace

MemoryPressureWatch::MemoryPressureWatch(Queue& queue, Work handler) : shared_(std::make_shared<Shared>()) {
    std::unique_ptr<MemoryPressureTrigger> trigger = makeTrigger();
    if (trigger) {
        stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    }
    // With no trigger, or no eventfd, the watch stays inert: both flags are set, no thread starts,
    // and any trigger that was made is destroyed here.
    if (stopFd_ < 0) {
        shared_->cancelled = true;
        shared_->ended = true;
        return;
    }
    thread_ =
        std::thread([trigger = std::move(trigger), stopFd = stopFd_, target = detail::QueueRef::to(queue),
                     shared = shared_, handler = std::move(handler)] {
            runThreadStartHook();
            waitForPressure(*trigger, stopFd, [&] {
                // The shared flags are captured by value, so posted work can still check
                // `cancelled` after the watch is gone.
                target.post([shared, handler] {
                    if (!shared->cancelled) {
                        handler();
                    }
                });
            });
            // This is reached on a stop, on a closed trigger or on a failed poll; isWatching then
            // answers false.
            shared->ended = true;
        });
}

MemoryPressureWatch::~MemoryPressureWatch() {
    cancel();
}

bool MemoryPressureWatch::isWatching() const {
    return !shared_->cancelled && !shared_->ended;
}

void MemoryPressureWatch::cancel() {
    // The flag is set before signalling, so handlers already posted to the queue find it and skip
    // their work.
    shared_->cancelled = true;
    if (thread_.joinable()) {
        const uint64_t one = 1;
        while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        // The thread is joined before the descriptor closes, so it never polls a closed eventfd. A
        // second call finds no thread and stopFd_ already at -1.
        thread_.join();
    }
    if (stopFd_ >= 0) {
        ::close(stopFd_);
        stopFd_ = -1;
    }
}

MemoryPressureWatch::TriggerSource MemoryPressureWatch::setTriggerSource(TriggerSource source) {
    SourceSlot& slot = sourceSlot();
    std::lock_guard lock(slot.mutex);
    TriggerSource previous = std::exchange(slot.source, source ? std::move(source) : &armKernelTrigger);
    slot.refusalLogged = false;
    return previous;
}

}  // namespace platform
