/*
 * Keeps traces in an optional vector. While it holds a vector, traces are queued. flush runs them
 * and resets it to empty, after which add runs each trace at once.
 */
#include "ZedEzedid/Internals/DelegateForwarder/ZEDETraceBuffer.h"

#include <string>
#include <utility>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

const std::shared_ptr<ZEDETraceBuffer>& ZEDETraceBuffer::shared() {
    static const auto buffer = std::make_shared<ZEDETraceBuffer>();
    return buffer;
}

void ZEDETraceBuffer::add(Trace trace) {
    std::unique_lock lock(mutex_);
    if (!traces_) {
        // Unlocks before running, so a trace that adds another trace does not block on this
        // non-recursive mutex.
        lock.unlock();
        trace();
        return;
    }
    if (!started_) {
        started_ = true;
        traces_->push_back(
            [] { ZEDELogVerbose(kZEDELogTag, [] { return std::string("Start buffering traces."); }); });
    }
    traces_->push_back(std::move(trace));
}

void ZEDETraceBuffer::flush() {
    // The traces run under the lock, so one added meanwhile waits and keeps its place after them.
    std::lock_guard lock(mutex_);
    if (!traces_) {
        return;
    }
    for (const auto& trace : *traces_) {
        trace();
    }
    traces_.reset();
    ZEDELogVerbose(kZEDELogTag, [] { return std::string("Stop buffering traces, flushed."); });
}

bool ZEDETraceBuffer::isFlushed() const {
    std::lock_guard lock(mutex_);
    return !traces_;
}

}  // namespace zedezedid
