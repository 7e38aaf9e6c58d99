/*
 * Captures platform log lines in memory for as long as a CapturingLogSink lives. The constructor
 * installs a shared Sink and keeps the sink it replaced, and the destructor puts that one back.
 * Writers append under the Sink's mutex, and readers take a locked copy.
 */
#include "tests/support/CapturingLogSink.h"

namespace support {

class CapturingLogSink::Sink final : public platform::LogSink {
public:
    void write(int priority, std::string_view line) override {
        std::lock_guard lock(mutex);
        lines.push_back({priority, std::string(line)});
    }
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

// sink_ is declared before previous_, so it is already built when setSink receives it.
CapturingLogSink::CapturingLogSink()
    : sink_(std::make_shared<Sink>()), previous_(platform::Log::setSink(sink_)) {}

CapturingLogSink::~CapturingLogSink() {
    platform::Log::setSink(previous_);
}

// The copy is made under the lock, so texts() and containing() work on a snapshot while other
// threads go on writing.
std::vector<CapturingLogSink::Line> CapturingLogSink::lines() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->lines;
}

std::vector<std::string> CapturingLogSink::texts() const {
    std::vector<std::string> texts;
    for (const auto& line : lines()) {
        texts.push_back(line.text);
    }
    return texts;
}

std::vector<std::string> CapturingLogSink::containing(const std::string& part) const {
    std::vector<std::string> found;
    for (const auto& text : texts()) {
        if (text.find(part) != std::string::npos) {
            found.push_back(text);
        }
    }
    return found;
}

void CapturingLogSink::clear() {
    std::lock_guard lock(sink_->mutex);
    sink_->lines.clear();
}

}  // namespace support
