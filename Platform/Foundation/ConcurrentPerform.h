#pragma once

#include <cstddef>
#include <functional>

namespace platform::Dispatch {

// Runs `work(i)` once for every i in [0, count), spread over the calling
// thread and the global queue's workers, and returns when every call has
// returned. The caller takes indices as well, so the call finishes even when
// it comes from a global worker or every worker is busy; parts of a job then
// simply run on fewer threads. `work` must not throw.
void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work);

// How many parts a job of `size` bytes of fresh memory is worth splitting
// into: one per `partSize` bytes (at least one), at most one per worker of
// the global queue.
std::size_t concurrentParts(std::size_t size, std::size_t partSize);

}  // namespace platform::Dispatch
