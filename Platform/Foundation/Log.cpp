#include "Platform/Foundation/Log.h"

#include <syslog.h>

#include <string>

#include "Platform/Foundation/SharedSlot.h"

namespace platform {
namespace {

class SystemLogSink final : public LogSink {
public:
    void write(int priority, std::string_view line) override {
        // The line is data, never the format: a "%" in it must print as is.
        ::syslog(priority, "%.*s", static_cast<int>(line.size()), line.data());
    }
};

std::shared_ptr<LogSink> systemSink() {
    static const auto sink = std::make_shared<SystemLogSink>();
    return sink;
}

SharedSlot<LogSink>& installedSink() {
    static auto* sink = new SharedSlot<LogSink>(systemSink());
    return *sink;
}

}  // namespace

namespace Log {

void write(int priority, std::string_view line) {
    installedSink().load()->write(priority, line);
}

std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink) {
    return installedSink().exchange(sink ? std::move(sink) : systemSink());
}

}  // namespace Log
}  // namespace platform
