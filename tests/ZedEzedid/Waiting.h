#pragma once

#include <functional>

#include "Platform/Foundation/Dispatch.h"

namespace zedetest {

// Pumps the main queue until `predicate` holds (at most `seconds` of real
// time). Short rounds: the loopback server's threads, which the predicate may
// watch, do not wake the main loop.
inline bool waitFor(const std::function<bool()>& predicate, double seconds = 10.0) {
    for (double waited = 0; waited < seconds; waited += 0.01) {
        if (platform::MainLoop::runUntil(predicate, 0.01)) {
            return true;
        }
    }
    return predicate();
}

// Holds when nothing of the kind happens within a short real moment.
inline bool staysFalse(const std::function<bool()>& predicate) {
    return !waitFor(predicate, 0.15);
}

// Runs `read` as an item of `queue` (where the state it reads lives) and answers its result.
template <typename Read>
auto readOnQueue(platform::Queue& queue, Read read) {
    decltype(read()) result{};
    queue.sync([&] { result = read(); });
    return result;
}

}  // namespace zedetest
