#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Log.h"

namespace support {

// Keeps every line written to the platform log while the object lives, and
// puts the previous sink back afterwards.
class CapturingLogSink {
public:
    struct Line {
        int priority;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    CapturingLogSink();
    ~CapturingLogSink();
    CapturingLogSink(const CapturingLogSink&) = delete;
    CapturingLogSink& operator=(const CapturingLogSink&) = delete;

    std::vector<Line> lines() const;
    // Only the texts, in the order written.
    std::vector<std::string> texts() const;
    // The texts that contain `part`.
    std::vector<std::string> containing(const std::string& part) const;
    void clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<platform::LogSink> previous_;
};

}  // namespace support
