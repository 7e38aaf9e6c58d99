#pragma once

#include <memory>
#include <string_view>

namespace platform {

// Where diagnostic lines of the libraries go. The process writes them to the
// system log (syslog(3)); tests install a sink that keeps them.
class LogSink {
public:
    virtual ~LogSink() = default;
    // `priority` is a syslog(3) priority (LOG_ERR, LOG_DEBUG, ...). Called on
    // the logging thread; a sink must accept calls from several threads at once.
    virtual void write(int priority, std::string_view line) = 0;
};

namespace Log {

// Hands one line to the installed sink (the system log unless replaced).
void write(int priority, std::string_view line);

// Installs `sink` (the system log for null) and answers the one it replaces.
// Safe while other threads write: a writer finishes with the sink it took.
std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink);

}  // namespace Log
}  // namespace platform
