#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zedezedid {

// Holds diagnostics made before the logger is set up (the delegate
// forwarder works while the application starts, before telemetry does) and
// writes them, in order, when telemetry starts. Once flushed, traces run at once.
class ZEDETraceBuffer {
public:
    using Trace = std::function<void()>;

    // The buffer of the process, made on first use.
    static const std::shared_ptr<ZEDETraceBuffer>& shared();

    // Keeps the trace while buffering, preceded once by a Verbose "Start
    // buffering traces."; after the flush, runs it at once.
    void add(Trace trace);
    // Runs every kept trace in order, stops buffering and logs Verbose "Stop
    // buffering traces, flushed.". Does nothing once flushed.
    void flush();
    bool isFlushed() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<Trace>> traces_ = std::vector<Trace>();
    bool started_ = false;
};

}  // namespace zedezedid
