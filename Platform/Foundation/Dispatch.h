#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Foundation/Clock.h"

namespace platform {

using Work = std::function<void()>;

// A queue of work items. The main queue runs on the thread of the main loop,
// a serial queue runs its items one at a time in order on one worker thread,
// and the global queue runs items concurrently on a thread pool.
class Queue {
public:
    virtual ~Queue() = default;
    // Runs `work` soon, never before this call returns.
    virtual void async(Work work) = 0;
    // Runs `work` once `seconds` have passed on the dispatch clock.
    virtual void asyncAfter(double seconds, Work work) = 0;
    // Runs `work` on the queue and waits for it. Calling it on the main queue
    // from the main thread runs `work` at once (no deadlock); so does calling it
    // from an item of the same queue.
    virtual void sync(Work work) = 0;
    // True while the calling thread is running an item of this queue
    // (for the main queue: the calling thread is the main thread).
    virtual bool isCurrent() const = 0;
    virtual std::string label() const = 0;
};

// What a timer's interval is measured in: time the machine is up (the dispatch
// clock), or wall-clock time, which also runs while the machine sleeps, so a
// timer due during a sleep fires as soon as the machine wakes.
enum class TimerTime { Uptime, Wall };

// A timer that fires `handler` on its queue, once or every `interval` seconds
// of the dispatch clock (or of wall-clock time). It is created suspended; `resume` arms it. Cancelling
// (or destroying the last reference) stops it; a cancelled timer never fires.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual void resume() = 0;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

// How the main queue meets the application's event loop. The application binds
// it to Qt's loop; tests leave it unbound and pump it with MainLoop.
// Both calls are requests only: they must return without draining the main
// queue themselves (schedule the drain on the event loop instead).
class MainLoopBinding {
public:
    virtual ~MainLoopBinding() = default;
    // Asked from any thread: make the main thread call Dispatch::drainMain() soon.
    virtual void wakeUp() = 0;
    // Asked from any thread: make the main thread call Dispatch::drainMain()
    // `seconds` from now (real time); a later request replaces an earlier one.
    virtual void wakeUpAfter(double seconds) = 0;
};

namespace Dispatch {

Queue& main();
// A pool of max(2, hardware threads) workers.
Queue& global();
// A queue with a worker thread of its own. Destroying it lets the items already
// posted finish (the destructor waits for them unless it runs on the queue's own
// thread); delayed items and timers that come due afterwards are dropped.
std::shared_ptr<Queue> makeSerialQueue(const std::string& label);

// A repeating timer first fires `seconds` after `resume` and then on that grid
// (every fire is scheduled from the previous deadline, not from when it ran);
// intervals below a millisecond are raised to one. Every fire runs the handler
// once, even when several come due before the queue gets to them.
std::shared_ptr<TimerSource> makeTimer(Queue& queue, double seconds, bool repeating, Work handler,
                                       TimerTime time = TimerTime::Uptime);
// Convenience: a timer that is already armed.
std::shared_ptr<TimerSource> scheduleTimer(Queue& queue, double seconds, bool repeating, Work handler,
                                           TimerTime time = TimerTime::Uptime);

// The clock every delay is measured on. Defaults to a SystemClock. Tests install
// a ManualClock before creating timers. The reference stays valid after the
// clock is replaced.
Clock& clock();
// Installs `clock` (a SystemClock for null) and answers the one it replaces.
// Pending delays and armed timers keep the time they had left: each deadline
// becomes the new clock's now plus what remained of it on the old clock.
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock);

// Makes the calling thread the main thread. The application calls it once at
// start with its Qt binding; tests call it with no binding.
void bindMainThread(std::shared_ptr<MainLoopBinding> binding = nullptr);

// Runs every main-queue item that is ready now (including due delayed items).
// Items these post wait for the next drain. Returns the number of items run.
// Must be called on the main thread; anywhere else it ends the program.
int drainMain();

// Seconds until the next delayed main-queue item is due, or a negative value.
double nextMainDeadline();

}  // namespace Dispatch

// The pumpable main loop used by tests (and by command-line tools without Qt).
namespace MainLoop {

// Pumps the main queue until `predicate` holds or `timeoutSeconds` of real time
// pass while waiting for other threads to post work. Returns the predicate's
// final value. Never sleeps once the predicate holds. While it waits it wakes for
// work posted to main, for a main-queue deadline (real-time clock) and whenever
// an item finishes on a serial or global queue, so a predicate that watches work
// done on those queues is re-checked as soon as that work ends. Main thread only.
bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = 10.0);

// Manual clock only: advances the clock by `seconds`, running main-queue items
// as their time comes, in deadline order. After each step it drains the main
// queue until nothing is ready, so work that a timer posts runs before time moves
// on. Items due on other queues are handed to them as their time comes and run
// on their own threads. With a real-time clock it only drains the main queue.
void advance(double seconds);

}  // namespace MainLoop

}  // namespace platform
