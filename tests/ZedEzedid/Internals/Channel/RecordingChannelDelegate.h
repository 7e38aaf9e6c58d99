/*
 * Test delegate that turns each channel callback into a string in one list under a mutex, so a
 * test on its own thread can count calls made from the channel's queues. It can also answer the
 * filter question with a fixed value.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"

namespace zedetest {

// Writes down what a channel told it, one line per call, and can filter logs.
class RecordingChannelDelegate : public zedezedid::ZEDEChannelDelegate {
public:
    using Log = std::shared_ptr<zedezedid::ZEDEAbstractLog>;

    void channelPrepareLog(zedezedid::ZEDEChannelProtocol&, const Log&) override { record("prepared"); }
    void channelDidCompleteEnqueueingLog(zedezedid::ZEDEChannelProtocol&, const Log&,
                                         const std::string&) override {
        record("completed");
    }
    bool channelUnitShouldFilterLog(zedezedid::ZEDEChannelUnitProtocol&, const Log&) override {
        record("asked");
        return filter;
    }
    void channelWillSendLog(zedezedid::ZEDEChannelProtocol&, const Log&) override { record("willSend"); }
    void channelDidSucceedSendingLog(zedezedid::ZEDEChannelProtocol&, const Log&) override {
        record("succeeded");
    }
    void channelDidFailSendingLog(zedezedid::ZEDEChannelProtocol&, const Log&,
                                  const std::optional<zedezedid::ZEDEError>& error) override {
        // Failures record their error code, e.g. "failed 100", or a dash when no error came.
        record("failed " + (error ? std::to_string(error->code) : std::string("-")));
    }
    // Also keeps the channel's address, only to compare against the group and unit pointers a test
    // holds.
    void channelDidSetEnabled(zedezedid::ZEDEChannelProtocol& channel, bool isEnabled,
                              bool deleteData) override {
        std::lock_guard lock(mutex_);
        enabledChannels_.push_back(&channel);
        // Flags are written as digits, enabled first, so disabling with deletion records "enabled
        // 01".
        calls_.push_back(std::string("enabled ") + (isEnabled ? "1" : "0") + (deleteData ? "1" : "0"));
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Counts exact matches only, so a failure must be counted together with its code.
    std::size_t count(const std::string& call) const {
        std::size_t n = 0;
        for (const auto& c : calls()) {
            n += c == call;
        }
        return n;
    }
    std::vector<const zedezedid::ZEDEChannelProtocol*> enabledChannels() const {
        std::lock_guard lock(mutex_);
        return enabledChannels_;
    }

    bool filter = false;

private:
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<const zedezedid::ZEDEChannelProtocol*> enabledChannels_;
};

}  // namespace zedetest
