/*
 * Keeps the logger's process-wide state (the level, the user-chosen flag and the installed
 * handler) in function-local statics, and sends each message to whichever handler the slot holds
 * at the moment of the call. Both setters raise the user-chosen flag, which
 * setIsUserDefinedLogLevel can also set or clear directly. The default handler does the level
 * filtering, builds the line and writes it to the platform log with a syslog priority matched to
 * the level.
 */
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

#include <syslog.h>

#include <atomic>
#include <memory>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SharedSlot.h"

namespace zedezedid {
namespace {

// The handler is swapped as a whole while other threads log: each call works
// with the handler it loaded, never with a half-replaced one.
using SharedHandler = std::shared_ptr<const ZEDELogHandler>;

// Function-local statics are built on first use, so logging works whatever the order in which
// other static objects are initialized.
std::atomic<unsigned>& currentLevel() {
    static std::atomic<unsigned> level{static_cast<unsigned>(ZEDELogLevel::Assert)};
    return level;
}

std::atomic<bool>& userDefined() {
    static std::atomic<bool> flag{false};
    return flag;
}

platform::SharedSlot<const ZEDELogHandler>& installedHandler() {
    // The slot is heap-allocated and never deleted, so it outlives static destruction and late
    // logging during exit still reads a live slot.
    static auto* handler = new platform::SharedSlot<const ZEDELogHandler>(
        std::make_shared<const ZEDELogHandler>(ZEDELogger::defaultHandler()));
    return *handler;
}

const char* levelName(ZEDELogLevel level) {
    switch (level) {
        case ZEDELogLevel::Verbose:
            return "VERBOSE";
        case ZEDELogLevel::Debug:
            return "DEBUG";
        case ZEDELogLevel::Info:
            return "INFO";
        case ZEDELogLevel::Warning:
            return "WARNING";
        case ZEDELogLevel::Error:
            return "ERROR";
        case ZEDELogLevel::Assert:
            return "ASSERT";
        case ZEDELogLevel::None:
            break;
    }
    // None, or any value outside the enumeration, gives this text.
    return "(null)";
}

int syslogPriority(ZEDELogLevel level) {
    switch (level) {
        case ZEDELogLevel::Verbose:
        case ZEDELogLevel::Debug:
            return LOG_DEBUG;
        case ZEDELogLevel::Info:
            return LOG_INFO;
        case ZEDELogLevel::Warning:
            return LOG_WARNING;
        case ZEDELogLevel::Error:
            return LOG_ERR;
        // Assert, None and any other value map to the critical priority.
        default:
            return LOG_CRIT;
    }
}

}  // namespace

void ZEDELogger::logMessage(const ZEDELogMessageProvider& message, ZEDELogLevel level, const std::string& tag,
                            const char* file, const char* function, std::uint32_t line) {
    const SharedHandler handler = installedHandler().load();
    // An empty std::function, as installed by setLogHandler with an empty handler, is skipped,
    // since calling it would throw bad_function_call.
    if (handler && *handler) {
        (*handler)(message, level, tag, file, function, line);
    }
}

ZEDELogLevel ZEDELogger::currentLogLevel() {
    return static_cast<ZEDELogLevel>(currentLevel().load());
}

void ZEDELogger::setCurrentLogLevel(ZEDELogLevel level) {
    currentLevel().store(static_cast<unsigned>(level));
    userDefined().store(true);
}

ZEDELogHandler ZEDELogger::logHandler() {
    const SharedHandler handler = installedHandler().load();
    // A null slot answers an empty handler, not a default one.
    return handler ? *handler : ZEDELogHandler();
}

void ZEDELogger::setLogHandler(ZEDELogHandler handler) {
    installedHandler().store(std::make_shared<const ZEDELogHandler>(std::move(handler)));
    userDefined().store(true);
}

bool ZEDELogger::isUserDefinedLogLevel() {
    return userDefined().load();
}

void ZEDELogger::setIsUserDefinedLogLevel(bool flag) {
    userDefined().store(flag);
}

ZEDELogHandler ZEDELogger::defaultHandler() {
    return [](const ZEDELogMessageProvider& message, ZEDELogLevel level, const std::string& tag, const char*,
              const char* function, std::uint32_t line) {
        // The message builder runs only after this check, so a dropped message costs no
        // formatting. With the level at Warning (5), Info (4) is dropped and Error (6) is printed.
        if (!message || level == ZEDELogLevel::None ||
            static_cast<unsigned>(level) < static_cast<unsigned>(currentLogLevel())) {
            return;
        }
        std::string text = "[" + tag + "] " + levelName(level) + ": " + (function ? function : "") + "/" +
                           std::to_string(line) + " " + message();
        platform::Log::write(syslogPriority(level), text);
    };
}

}  // namespace zedezedid
