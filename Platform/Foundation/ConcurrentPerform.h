#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

namespace platform::Dispatch {

// Runs `work(i)` once for every i in [0, count), spread over the calling
// thread and as many of the global queue's workers as there are idle
// processors, and returns when every call has returned. On a machine whose
// processors are all busy the caller runs them all itself: a helper that
// would only wait for a processor would make the caller wait for it. The
// caller takes indices as well, so the call also finishes when it comes from
// a global worker or every worker is busy. `work` must not throw.
void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work);

// The same with at most `helpers` workers joining in, whether or not
// processors are idle.
void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t helpers);

// Starts, in the background, the workers that concurrentPerform would ask
// to help now (one per idle processor). For the start of a process: its
// first concurrent job, such as reading a long note, then finds its helpers
// running instead of waiting for their threads to start one by one.
void prestartHelpers();

// How many of the machine's processors have nothing to run now: those beyond
// the tasks that the kernel counts as running or ready to run (the caller is
// one of them). idleProcessors(text, n) reads it from the text of
// /proc/loadavg for n processors; all n when that text cannot be read.
std::size_t idleProcessors();
std::size_t idleProcessors(std::string_view loadAverage, std::size_t processors);

// How many parts a job of `size` bytes of fresh memory is worth splitting
// into: one per `partSize` bytes (at least one), at most `partsPerProcessor`
// per processor. By default the parts of a large job are smaller than a
// processor's share, so that they still spread evenly over the processors
// when some of them are busy: with one part a processor, one busy processor
// doubles the job's time.
constexpr std::size_t kPartsPerProcessor = 4;
std::size_t concurrentParts(std::size_t size, std::size_t partSize,
                            std::size_t partsPerProcessor = kPartsPerProcessor);

// concurrentParts, but no more than the processors that are idle now (at
// least one): for work whose parts cost something to bring together again,
// which parts beyond the free processors only add to.
std::size_t idleConcurrentParts(std::size_t size, std::size_t partSize);

// Runs `fill(item)` on a local of `item`, moved out and back (so a list keeps
// its room): for work on one of the elements of a list that lie side by side,
// each filled by its own thread. Grown in place, an element's counters share
// a cache line with its neighbour's, and each thread's writing them for
// every line passes that line from processor to processor.
template <typename Item, typename Fill>
void fillApart(Item& item, Fill&& fill) {
    Item local = std::move(item);
    std::forward<Fill>(fill)(local);
    item = std::move(local);
}

}  // namespace platform::Dispatch
